// The formatter's single pass over a format. A "%" opens a directive that collects every following
// character until a conversion letter ends it; only the numeric letters honour flags, width and
// precision. The collected directive is never handed to printf as it stands: it is re-read here so
// that only its final conversion consumes an argument, and widths stay bounded.
#include "XStringFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "XStringA.h"
#include "XStringW.h"

namespace {

// Upper limit for width and precision alike. The longest "%f" result, a sign, 309 digits, a point
// and 1024 decimals, is 1335 characters and fits the 2048 bytes FormatConversion formats into.
constexpr int kMaxWidth = 1024;

bool IsNumericLetter(char c)
{
    // strchr also finds the terminating NUL, so a zero character has to be ruled out separately.
    return std::strchr("diuxXofFgG", c) != nullptr && c != 0;
}

bool IsConversionLetter(char32_t c)
{
    // The range test must come before the cast: the wide unit 0x173 would otherwise shrink to 0x73
    // and pass as 's'.
    return c < 0x80 && c != 0 && std::strchr("@sScCdiuxXofFgG", static_cast<char>(c)) != nullptr;
}

bool IsIntegerLetter(char c)
{
    return std::strchr("diuxXo", c) != nullptr && c != 0;
}

// A double is cut toward zero, so -2.9 gives -2. NaN gives 0 and values out of range stop at the
// nearest limit, 3e9 at 2147483647, because converting them directly is undefined.
int ToInt(const XFormatArg& arg)
{
    if (arg.GetKind() == XFormatArg::Kind::Int) return static_cast<int>(arg.GetBits());
    const double value = arg.GetDouble();
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

double ToDouble(const XFormatArg& arg)
{
    if (arg.GetKind() == XFormatArg::Kind::Double) return arg.GetDouble();
    // Narrowed to int first, so a floating-point letter prints the same signed number that "%d"
    // would.
    return static_cast<double>(static_cast<int>(arg.GetBits()));
}

// Writes a plain "%d" / "%u" without going through printf.
int FormatDecimal(long long value, char* out)
{
    // Room for a 64-bit value. The caller's buffer must hold up to 21 characters: a sign, 19
    // digits and the NUL, or 20 digits and the NUL.
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    // Negated as unsigned, because the smallest long long has no positive counterpart.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : value;
    // Runs at least once so that 0 gives "0". Digits come out last first: -120 collects 0, 2, 1,
    // and the loop below writes them backwards after the sign.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int written = 0;
    if (negative) out[written++] = '-';
    while (count > 0) out[written++] = digits[--count];
    out[written] = 0;
    return written;
}

int ReadBoundedNumber(const char* directive, int length, int& j)
{
    int value = 0;
    while (j < length && directive[j] >= '0' && directive[j] <= '9') {
        value = value * 10 + (directive[j++] - '0');
        // Capping after every digit keeps the multiplication from overflowing: "99999" goes 9, 99,
        // 999, 1024, 1024. All digits are still consumed, so j ends after the number.
        if (value > kMaxWidth) value = kMaxWidth;
    }
    return value;
}

// Formats the final conversion of a directive, starting at its "%".
std::string FormatConversion(const char* directive, int length, int& j, const XFormatArg* arg, bool* isFinal)
{
    // The directive is rebuilt from the parts recognised here. Length modifiers are skipped,
    // because the argument is passed as a plain int or double whatever its format says: "%-8.3lf"
    // becomes "%-8.3f".
    std::string clean = "%";
    ++j;
    while (j < length && std::strchr("-+ #0", directive[j]) != nullptr && directive[j] != 0)
        clean += directive[j++];
    if (j < length && directive[j] >= '0' && directive[j] <= '9')
        clean += std::to_string(ReadBoundedNumber(directive, length, j));
    if (j < length && directive[j] == '.') {
        ++j;
        // A point without digits gives precision 0, as in printf.
        clean += '.' + std::to_string(ReadBoundedNumber(directive, length, j));
    }
    while (j < length && std::strchr("hlLqjzt", directive[j]) != nullptr && directive[j] != 0) ++j;
    *isFinal = j == length - 1;
    if (j >= length) return std::string();
    const char conversion = directive[j++];
    if (conversion == '%') return "%";
    // Only the final letter has an argument: an earlier conversion would read one the caller never passed.
    if (!*isFinal || arg == nullptr || !IsNumericLetter(conversion)) return std::string();
    const XFormatArg::Kind kind = arg->GetKind();
    // A string argument under a numeric letter writes nothing; its pointer is not printed as a
    // number.
    if (kind != XFormatArg::Kind::Int && kind != XFormatArg::Kind::Double) return std::string();
    clean += conversion;
    char buffer[XStringFormatter::kNumberBufferSize * 8];
    if (IsIntegerLetter(conversion)) {
        const int value = ToInt(*arg);
        // Tested on the rebuilt text, so "%ld" takes this short way too.
        if (clean == "%d" || clean == "%i") {
            FormatDecimal(value, buffer);
        } else if (clean == "%u") {
            // The cast makes -1 print as 4294967295.
            FormatDecimal(static_cast<unsigned>(value), buffer);
        } else {
            std::snprintf(buffer, sizeof(buffer), clean.c_str(), value);
        }
    } else {
        std::snprintf(buffer, sizeof(buffer), clean.c_str(), ToDouble(*arg));
    }
    return buffer;
}

// Hands output to either string kind: runs of format characters, and narrow text pieces.
class NarrowSink
{
public:
    explicit NarrowSink(XStringA& out) : m_out(out) {}
    void Run(const char* text, int count) { m_out.Append(text, count); }
    void Char(char32_t c) { m_out.AppendChar(static_cast<char>(c)); }
    void Ascii(const char* text, int count) { m_out.Append(text, count); }
    // Both "%@" and "%s" come here, and the argument's kind, not the letter, decides how its text
    // is read. So "%s" accepts an XStringA as well.
    void Argument(const XFormatArg& arg)
    {
        const char* text = nullptr;
        if (arg.GetKind() == XFormatArg::Kind::String) text = arg.GetString()->GetBuffer();
        if (arg.GetKind() == XFormatArg::Kind::Text) text = arg.GetText();
        m_out.Append(text);
    }

private:
    XStringA& m_out;
};

class WideSink
{
public:
    explicit WideSink(XStringW& out) : m_out(out) {}
    void Run(const char16_t* text, int count) { m_out.Append(text, count); }
    void Char(char32_t c)
    {
        const char16_t unit = static_cast<char16_t>(c);
        m_out.Append(&unit, 1);
    }
    void Ascii(const char* text, int count)
    {
        // Number output is narrow, so each byte is widened to one unit. Going through unsigned
        // char avoids sign extension.
        for (int i = 0; i < count; ++i) Char(static_cast<unsigned char>(text[i]));
    }
    void Argument(const XFormatArg& arg)
    {
        const char16_t* text = nullptr;
        if (arg.GetKind() == XFormatArg::Kind::WideString) text = arg.GetWideString()->GetBuffer();
        if (arg.GetKind() == XFormatArg::Kind::WideText) text = arg.GetWideText();
        m_out.Append(text);
    }

private:
    XStringW& m_out;
};

// One loop serves both string kinds; the sink hides how output is stored. Arguments are used
// strictly in order, one for each directive closed by a conversion letter.
template <class Char, class Sink>
void Expand(const Char* format, const XFormatArg* args, int count, Sink& sink)
{
    if (format == nullptr) return;
    std::string directive;
    bool open = false;
    int next = 0;
    for (const Char* p = format; *p != 0; ++p) {
        // Plain text is handed over in whole runs instead of single characters. p is left on the
        // last character of the run, because the loop's ++p then moves to the "%" or the end.
        if (!open && *p != '%') {
            const Char* end = p;
            while (end[1] != 0 && end[1] != '%') ++end;
            sink.Run(p, static_cast<int>(end - p + 1));
            p = end;
            continue;
        }
        const char32_t c = static_cast<char32_t>(*p);
        // Characters outside ASCII are stored as '?', so the directive has one byte per character
        // for either string kind.
        directive += c < 0x80 ? static_cast<char>(c) : '?';
        if (c == '%') {
            open = true;
            continue;
        }
        // Until a letter closes it, the directive only grows. If the format ends first, nothing is
        // written for it: "50%" gives "50".
        if (!IsConversionLetter(c)) continue;
        const XFormatArg* arg = next < count ? &args[next] : nullptr;
        // Counted even when the arguments have run out; arg is then null and the conversion writes
        // nothing of its own.
        ++next;
        if (c == '@' || c == 's' || c == 'S') {
            if (arg != nullptr) sink.Argument(*arg);
        } else if (c == 'c' || c == 'C') {
            const bool numeric = arg != nullptr && (arg->GetKind() == XFormatArg::Kind::Int ||
                                                    arg->GetKind() == XFormatArg::Kind::Double);
            // Keeps what fits one character of the format: 321 (0x141) becomes 0x41, 'A', in a
            // narrow string and stays 0x141 in a wide one. Other kinds of argument write nothing.
            if (numeric) sink.Char(static_cast<char32_t>(ToInt(*arg)) & (sizeof(Char) == 1 ? 0xFF : 0xFFFF));
        } else if (directive.size() == 2 && (c == 'd' || c == 'i' || c == 'u') && arg != nullptr &&
                   arg->GetKind() == XFormatArg::Kind::Int) {
            // The plain directives of nearly every command line skip the general path.
            char buffer[24];
            const int value = static_cast<int>(arg->GetBits());
            const int written =
                c == 'u' ? FormatDecimal(static_cast<unsigned>(value), buffer) : FormatDecimal(value, buffer);
            sink.Ascii(buffer, written);
        } else {
            char buffer[XStringFormatter::kNumberBufferSize];
            const int written = XStringFormatter::FormatNumber(
                directive.data(), static_cast<int>(directive.size()), arg, buffer);
            sink.Ascii(buffer, written);
        }
        directive.clear();
        open = false;
    }
}

}  // namespace

int XStringFormatter::FormatNumber(const char* directive, int directiveLength, const XFormatArg* arg,
                                   char (&out)[kNumberBufferSize])
{
    std::string piece;
    // Every branch moves j forward itself. Text and "%%" pairs inside the directive are output as
    // well, so "%%d" gives "%d".
    for (int j = 0; j < directiveLength;) {
        if (directive[j] != '%') {
            piece += directive[j++];
        } else if (j + 1 < directiveLength && directive[j + 1] == '%') {
            piece += '%';
            j += 2;
        } else {
            bool isFinal = false;
            piece += FormatConversion(directive, directiveLength, j, arg, &isFinal);
        }
    }
    // A longer result is cut to 255 characters, which leaves room for the NUL. The NUL is not part
    // of the returned count.
    const int written =
        piece.size() < kNumberBufferSize ? static_cast<int>(piece.size()) : kNumberBufferSize - 1;
    std::memcpy(out, piece.data(), static_cast<std::size_t>(written));
    out[written] = 0;
    return written;
}

void XStringFormatter::Append(XStringA& out, const char* format, const XFormatArg* args, int count)
{
    NarrowSink sink(out);
    Expand(format, args, count, sink);
}

void XStringFormatter::Append(XStringW& out, const char16_t* format, const XFormatArg* args, int count)
{
    WideSink sink(out);
    Expand(format, args, count, sink);
}

// Adds to the text already present; a caller that wants a fresh result empties the string first.
void XStringA::AppendFormatList(const char* format, const XFormatArg* args, int count)
{
    XStringFormatter::Append(*this, format, args, count);
}

void XStringW::AppendFormatList(const char16_t* format, const XFormatArg* args, int count)
{
    XStringFormatter::Append(*this, format, args, count);
}
