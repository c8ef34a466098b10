/*
 * Splits single ini lines by searching for marker texts. No state is kept between calls, so the
 * caller tracks whether a section has begun and passes that in. A key line is cut at its first
 * "=", then at an inline comment, then trimmed; splitting builds on the span found this way and
 * leaves quotes in place. A separate reader takes only the text after the "=", spares URLs and
 * bracketed addresses from the comment cut, and strips the quotes.
 */
#include "XIniSyntax.h"

namespace {

bool IsIniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the value text that follows a "=", up to its inline comment: the first ";;", else
// the first "'", else the first "//", else the first "::". A single ";" does not end a value.
int ValueLengthBeforeComment(const XStringA& afterEquals)
{
    // Markers are tried by rank, not by position: in "a//b;;c" the ";;" wins, so the length is 4
    // and "a//b" stays whole.
    for (const char* marker : {";;", "'", "//", "::"}) {
        const int at = afterEquals.Find(marker);
        if (at >= 0) return at;
    }
    return afterEquals.GetLength();
}

bool IsSchemeLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Whether the "//" at index follows a scheme and its colon ("https://"), at the start of an entry.
bool FollowsScheme(const char* text, int index)
{
    if (index < 2 || text[index - 1] != ':') return false;
    int begin = index - 1;
    while (begin > 0 && IsSchemeLetter(text[begin - 1])) --begin;
    return begin < index - 1 &&
           (begin == 0 || text[begin - 1] == ' ' || text[begin - 1] == '\t' || text[begin - 1] == '"');
}

// Whether the "::" at index sits inside the brackets of an IPv6 address ("[::1]").
bool InsideBrackets(const char* text, int index)
{
    int open = index;
    while (open > 0 && text[open - 1] != '[' && text[open - 1] != ']' && text[open - 1] != ' ') --open;
    return open > 0 && text[open - 1] == '[';
}

// The first of the marker that the rules above take as a comment, or -1.
int FindCommentMarker(const XStringA& text, const char* marker)
{
    for (int at = text.Find(marker); at >= 0; at = text.Find(marker, at + 1)) {
        const bool bScheme = marker[0] == '/' && FollowsScheme(text.GetBuffer(), at);
        const bool bAddress = marker[0] == ':' && InsideBrackets(text.GetBuffer(), at);
        if (!bScheme && !bAddress) return at;
    }
    return -1;
}

}  // namespace

XStringA ReadIniValueKeepingUrls(const XStringA& afterEquals)
{
    int length = afterEquals.GetLength();
    for (const char* marker : {";;", "'", "//", "::"}) {
        const int at = FindCommentMarker(afterEquals, marker);
        if (at >= 0) {
            length = at;
            break;
        }
    }
    XStringA value = afterEquals.Left(length);
    value.Trim();
    // Unquoting comes after the trim, so spaces inside the quotes survive.
    return UnquoteIniValue(value);
}

bool IsIniComment(const XStringA& trimmed)
{
    return trimmed.StartsWith(";") || trimmed.StartsWith("'") || trimmed.StartsWith("//") ||
           trimmed.StartsWith("::");
}

bool GetIniHeaderName(const XStringA& line, XStringA& name)
{
    const int open = line.Find("[");
    if (open < 0) return false;
    const int close = line.Find("]", open + 1);
    if (close < 0) return false;
    name = line.Extract(open + 1, close);
    return true;
}

IniLineKind ClassifyIniLine(const XStringA& trimmed, bool insideSection)
{
    if (IsIniComment(trimmed)) return IniLineKind::Comment;
    if (trimmed.IsEmpty()) return IniLineKind::Blank;
    if (insideSection && trimmed.Find("=") >= 0) return IniLineKind::Key;
    XStringA name;
    // Before the first section "a=[b]" gets this far and counts as a header, as the brackets may
    // stand anywhere in the line.
    if (GetIniHeaderName(trimmed, name)) return IniLineKind::Header;
    return IniLineKind::Other;
}

bool FindIniValueSpan(const XStringA& line, int& start, int& length)
{
    const int equals = line.Find("=");
    if (equals < 0) return false;
    const char* text = line.GetBuffer();
    const int valueStart = equals + 1;
    int end = valueStart + ValueLengthBeforeComment(line.Extract(valueStart));
    int begin = valueStart;
    while (begin < end && IsIniSpace(text[begin])) ++begin;
    while (end > begin && IsIniSpace(text[end - 1])) --end;
    // For "k = v ;;c" the cut falls at 6 and trimming gives start 4, length 1. When only white
    // space follows the "=", begin has run up to end, so start is put back.
    start = begin < end ? begin : valueStart;
    length = end - begin;
    return true;
}

bool SplitIniKeyLine(const XStringA& line, XStringA& key, XStringA& value)
{
    int start = 0;
    int length = 0;
    if (!FindIniValueSpan(line, start, length)) return false;
    key = line.Left(line.Find("="));
    key.Trim();
    value = line.Extract(start, start + length);
    return true;
}

XStringA QuoteIniValue(const XStringA& value)
{
    if (value.Find(" ") < 0) return value;
    XStringA quoted = value;
    if (!quoted.StartsWith("\"")) quoted.Insert(0, "\"");
    if (!quoted.EndsWith("\"")) quoted.Append("\"");
    return quoted;
}

XStringA UnquoteIniValue(const XStringA& value)
{
    XStringA result = value;
    if (result.StartsWith("\"")) result.Delete(0, 1);
    // The length is read after the first deletion, so a lone quote is removed just once.
    if (result.EndsWith("\"")) result.Delete(result.GetLength() - 1, 1);
    return result;
}
