// Substrings, searching, comparing and in-place editing of XStringA. Positions and counts outside the
// text are cut or give an empty result; nothing here reads outside the buffer.
#include <cctype>
#include <cstring>

#include "XStringA.h"

namespace {

// A null pointer counts as an empty text, so the methods below need no null check before they
// measure an argument.
int SafeLength(const char* text)
{
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

XStringA XStringA::Left(int count) const
{
    if (count <= 0) return XStringA();
    return XStringA(m_pData, count < m_nLength ? count : m_nLength, 0);
}

XStringA XStringA::Right(int count) const
{
    if (count <= 0) return XStringA();
    if (count > m_nLength) count = m_nLength;
    return XStringA(m_pData + m_nLength - count, count, 0);
}

// A count of 0 means the whole rest, not nothing: on "abcdef", Mid(2, 0) gives "cdef" and Mid(2,
// 3) gives "cde". A start at or past the end gives an empty string.
XStringA XStringA::Mid(int start, int count) const
{
    if (count < 0 || start < 0 || start >= m_nLength) return XStringA();
    const int rest = m_nLength - start;
    if (count == 0 || count > rest) count = rest;
    return XStringA(m_pData + start, count, 0);
}

// The end is exclusive and -1 stands for the end of the text: on "abcdef", Extract(1, 4) gives
// "bcd". Unlike Mid, a negative start is raised to 0 instead of giving an empty result.
XStringA XStringA::Extract(int start, int end) const
{
    if (start < 0) start = 0;
    if (end == -1 || end > m_nLength) end = m_nLength;
    if (start >= m_nLength || end <= start) return XStringA();
    return XStringA(m_pData + start, end - start, 0);
}

int XStringA::Find(const char* text, int start) const
{
    const int textLength = SafeLength(text);
    // An empty search text is never found. Remove and Replace loop on this result, so a match of
    // length 0 would keep them from moving forward.
    if (textLength == 0 || m_nLength == 0) return -1;
    if (start < 0) start = 0;
    // The first character is looked for with memchr, which scans a long text many bytes at a time.
    for (int i = start; i + textLength <= m_nLength; ++i) {
        // Only positions where the whole text still fits are scanned. With length 10, a text of 3
        // and i = 2, that is 10 - 3 + 1 - 2 = 6 bytes, positions 2 to 7, so the memcmp below stays
        // inside the text.
        const void* first =
            std::memchr(m_pData + i, text[0], static_cast<std::size_t>(m_nLength - textLength + 1 - i));
        if (first == nullptr) return -1;
        // Jumps to the candidate; if the rest does not match, the loop's ++i resumes one byte
        // after it, so overlapping candidates are still tried.
        i = static_cast<int>(static_cast<const char*>(first) - m_pData);
        if (std::memcmp(m_pData + i, text, static_cast<std::size_t>(textLength)) == 0) return i;
    }
    return -1;
}

int XStringA::ReverseFind(const char* text) const
{
    const int textLength = SafeLength(text);
    if (textLength == 0 || textLength > m_nLength) return -1;
    for (int i = m_nLength - textLength; i >= 0; --i) {
        if (std::memcmp(m_pData + i, text, static_cast<std::size_t>(textLength)) == 0) return i;
    }
    return -1;
}

// A null or empty prefix has length 0 and matches every string. The "" stands in because memcmp
// needs a valid pointer even for zero bytes.
bool XStringA::StartsWith(const char* prefix) const
{
    const int length = SafeLength(prefix);
    return length <= m_nLength && std::memcmp(m_pData, prefix ? prefix : "", length) == 0;
}

bool XStringA::EndsWith(const char* suffix) const
{
    const int length = SafeLength(suffix);
    return length <= m_nLength &&
           std::memcmp(m_pData + m_nLength - length, suffix ? suffix : "", length) == 0;
}

// Both sides are read as C texts, so bytes after an embedded NUL do not count. A null text
// compares as empty, and the result is brought down to -1, 0 or 1.
int XStringA::Compare(const char* text) const
{
    const int result = std::strcmp(m_pData, text ? text : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

bool XStringA::Equals(const char* text) const
{
    return Compare(text) == 0;
}

bool XStringA::Equals(const XStringA& other) const
{
    return std::strcmp(m_pData, other.m_pData) == 0;
}

// Counts the leading blanks first so that Delete moves the remaining text once. For a text of
// blanks alone the count equals the length and the string becomes empty.
void XStringA::TrimLeft()
{
    int count = 0;
    while (count < m_nLength && IsSpace(m_pData[count])) ++count;
    Delete(0, count);
}

void XStringA::TrimRight()
{
    int length = m_nLength;
    while (length > 0 && IsSpace(m_pData[length - 1])) --length;
    SetLength(length);
}

void XStringA::Trim()
{
    // The right end goes first, which leaves fewer bytes for TrimLeft to move.
    TrimRight();
    TrimLeft();
}

// Changes the ASCII letters alone, whatever the locale: 'A' (65) becomes 'a' (97). Other bytes
// stay as they are, and the length never changes.
void XStringA::MakeLower()
{
    for (int i = 0; i < m_nLength; ++i) {
        if (m_pData[i] >= 'A' && m_pData[i] <= 'Z') m_pData[i] = static_cast<char>(m_pData[i] + 32);
    }
}

void XStringA::MakeUpper()
{
    for (int i = 0; i < m_nLength; ++i) {
        if (m_pData[i] >= 'a' && m_pData[i] <= 'z') m_pData[i] = static_cast<char>(m_pData[i] - 32);
    }
}

void XStringA::Insert(int index, char c)
{
    const char text[2] = {c, 0};
    // The text overload measures with strlen and would see a NUL character as an empty text. So
    // the tail is saved, the string cut at index, and the NUL appended with an explicit length of
    // 1.
    if (c == 0) {
        if (index < 0 || index > m_nLength) return;
        XStringA rest = Mid(index);
        SetLength(index);
        Append(text, 1);
        Append(rest.m_pData, rest.m_nLength);
        return;
    }
    Insert(index, text);
}

void XStringA::Insert(int index, const char* text)
{
    if (index < 0 || index > m_nLength || SafeLength(text) == 0) return;
    // The text may point into this very buffer, so it is copied before SetLength and Append change
    // the buffer. Inserting "cd" at 2 in "abef" saves "ef", cuts to "ab", then appends "cd" and
    // "ef".
    const XStringA inserted(text);
    const XStringA rest(m_pData + index, m_nLength - index, 0);
    SetLength(index);
    Append(inserted.m_pData, inserted.m_nLength);
    Append(rest.m_pData, rest.m_nLength);
}

void XStringA::Delete(int index, int count)
{
    if (index < 0 || index >= m_nLength || count <= 0) return;
    // Comparing with the remaining length avoids adding index and count, which could overflow for
    // a huge count.
    if (count > m_nLength - index) count = m_nLength - index;
    // The ranges may overlap, hence memmove. Delete(1, 2) on "abcdef" moves the 3 bytes "def" from
    // position 3 to 1 and leaves length 4, "adef".
    std::memmove(m_pData + index, m_pData + index + count,
                 static_cast<std::size_t>(m_nLength - index - count));
    SetLength(m_nLength - count);
}

void XStringA::RemoveAt(int index)
{
    Delete(index, 1);
}

void XStringA::Remove(const char* text)
{
    const int length = SafeLength(text);
    if (length == 0 || m_nLength == 0) return;
    // The text may lie in this buffer, which Delete shifts, so the search uses a copy.
    const XStringA removed(text);
    // Each search starts again at 0, so a match formed by an earlier removal goes too: removing
    // "ab" from "aabb" leaves "ab", then nothing.
    for (int at = Find(removed.m_pData); at >= 0; at = Find(removed.m_pData)) Delete(at, length);
}

void XStringA::Replace(const char* oldText, const char* newText)
{
    const int oldLength = SafeLength(oldText);
    if (m_nLength == 0 || oldLength == 0) return;
    // Equal texts would rebuild the same string. A null new text counts as empty, so it deletes
    // the matches.
    if (std::strcmp(oldText, newText ? newText : "") == 0) return;
    // One pass into a new string: the search resumes after each inserted text, so a new text that
    // contains the old one is not replaced again.
    const XStringA search(oldText);
    const XStringA replacement(newText);
    XStringA result;
    int from = 0;
    for (int at = Find(search.m_pData); at >= 0; at = Find(search.m_pData, from)) {
        result.Append(m_pData + from, at - from);
        result.Append(replacement.m_pData, replacement.m_nLength);
        from = at + oldLength;
    }
    // Each match sets from to at least oldLength, so 0 means nothing was found and the string is
    // left as it is.
    if (from == 0) return;
    result.Append(m_pData + from, m_nLength - from);
    *this = std::move(result);
}

XStringAList XStringA::Split(const char* delimiters, bool skipEmpty, bool keepDelimiter) const
{
    XStringAList list;
    SplitInto(list, delimiters, skipEmpty, keepDelimiter);
    return list;
}

// Each character of delimiters separates on its own; they are not matched as one sequence. Pieces
// are added after what out already holds. "a,,b" at "," gives "a", "", "b"; skipEmpty drops the
// middle one, and keepDelimiter gives "a,", ",", "b".
void XStringA::SplitInto(XStringAList& out, const char* delimiters, bool skipEmpty, bool keepDelimiter) const
{
    const int delimiterCount = SafeLength(delimiters);
    // Without delimiters the whole string becomes one entry, even when it is empty and skipEmpty
    // is set.
    if (delimiterCount == 0) {
        out.Add(*this);
        return;
    }
    // The pieces go straight into the list under one hold of its lock. A piece is kept as the C text it
    // starts with, as adding a string to a list keeps it.
    std::lock_guard<std::recursive_mutex> lock(out.m_mutexElements);
    std::deque<XStringA>& pieces = out.m_elements;
    const auto addPiece = [&](int from, int to) {
        const char* text = m_pData + from;
        const void* nul = std::memchr(text, 0, static_cast<std::size_t>(to - from));
        const int length =
            nul == nullptr ? to - from : static_cast<int>(static_cast<const char*>(nul) - text);
        // Made in place: a temporary moved into the list would cost a copy and a wipe of its own.
        pieces.emplace_back().FillEmpty(text, length);
    };
    const auto nextDelimiter = [&](int from) {
        if (delimiterCount == 1) {
            const void* found =
                std::memchr(m_pData + from, delimiters[0], static_cast<std::size_t>(m_nLength - from));
            return found == nullptr ? m_nLength : static_cast<int>(static_cast<const char*>(found) - m_pData);
        }
        for (int i = from; i < m_nLength; ++i) {
            if (std::memchr(delimiters, m_pData[i], static_cast<std::size_t>(delimiterCount)) != nullptr)
                return i;
        }
        return m_nLength;
    };
    int start = 0;
    for (int i = nextDelimiter(0); i < m_nLength; i = nextDelimiter(i + 1)) {
        const int end = keepDelimiter ? i + 1 : i;
        // With keepDelimiter a piece holds at least its delimiter, so skipEmpty has no effect here
        // and can only drop the last piece.
        if (!skipEmpty || end > start) addPiece(start, end);
        start = i + 1;
    }
    // The text after the last delimiter. Without skipEmpty, "a," ends with an empty piece and an
    // empty string gives one empty piece.
    if (!skipEmpty || m_nLength > start) addPiece(start, m_nLength);
}
