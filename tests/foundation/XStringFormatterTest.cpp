/*
 * Checks the printf-like formatting of the narrow and wide string classes, including '%@', which
 * inserts a string object. Arguments carry their kind with them: a number converts between integer
 * and floating point, while a missing or unsuitable argument inserts nothing instead of reading
 * stray memory. The narrow cases go through Fmt, which formats into a fresh string and hands the
 * bytes back for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "XStringA.h"
#include "XStringW.h"

namespace {

// Takes the stored length, so a NUL byte written by a conversion would not shorten the result.
template <class... Args>
std::string Fmt(const char* format, const Args&... args)
{
    XStringA s;
    s.Format(format, args...);
    return std::string(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

TEST(XStringFormatterTest, ConversionTable)
{
    const char* nullText = nullptr;
    const XStringA empty;
    struct Case
    {
        const char* name;
        std::string got;
        std::string expected;
    };
    // Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and prints as 1, and -1 under '%u'
    // prints as 4294967295. Width and precision have no effect on text, so '%5s' inserts "ab"
    // without padding.
    const Case cases[] = {
        {"null text and empty string insert nothing", Fmt("%d|%s|%@", 5, nullText, empty), "5||"},
        {"flags honoured only for numbers", Fmt("%5s|%-3c|%04X", "ab", 'z', 255), "ab|z|00FF"},
        {"no escape for percent", Fmt("%%d", 3), "%d"},
        {"float width and precision", Fmt("%08.3f", 2.5), "0002.500"},
        {"open directive at the end is dropped", Fmt("abc%"), "abc"},
        {"answer form",
         Fmt("{\"RequestID\":%d,\"ResponseID\":\"%@\",\"Result\":\"%@\"}", 7, XStringA("A1B2"),
             XStringA("true")),
         "{\"RequestID\":7,\"ResponseID\":\"A1B2\",\"Result\":\"true\"}"},
        {"empty result string", Fmt("\"Result\":\"%@\"", empty), "\"Result\":\"\""},
        {"unsigned and negative", Fmt("%u %d %i", -1, -2147483647 - 1, 42), "4294967295 -2147483648 42"},
        {"hex and octal", Fmt("%x %X %o %#x", 255, 255, 8, 16), "ff FF 10 0x10"},
        {"64-bit values read as 32 bits", Fmt("%d %ld", 4294967297LL, 4294967298LL), "1 2"},
        {"precision does not cut %s", Fmt("%.3s", "abcdef"), "abcdef"},
        {"missing arguments give nothing", Fmt("[%d][%s][%@][%c]"), "[][][][]"},
        {"wrong kinds give nothing", Fmt("[%d][%@]", "text", 5), "[][]"},
        {"a text may stand for a string object", Fmt("%@", "abc"), "abc"},
        {"numbers convert between kinds", Fmt("%d %.1f", 2.9, 3), "2 3.0"},
        {"stray conversion inside a directive reads nothing", Fmt("%e5d", 7), "5d"},
        {"g format", Fmt("%g", 0.5), "0.5"},
        {"string object stops at its first NUL", Fmt("<%@>", XStringA("a\0b")), "<a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.got);
    }
}

TEST(XStringFormatterTest, CharacterZeroIsKeptAsAByte)
{
    XStringA s;
    s.Format("a%cb", 0);
    EXPECT_EQ(3, s.GetLength());
    EXPECT_EQ(0, s.GetBuffer()[1]);
}

TEST(XStringFormatterTest, HugeNumbersStayBounded)
{
    // 1e300 needs 301 digits, a point and 6 decimals, 308 characters in all, and is cut to 255.
    EXPECT_EQ(255u, Fmt("%f", 1e300).size());
    EXPECT_EQ(255u, Fmt("%999999999d", 1).size());
    // The limit holds per conversion: the two literal brackets come on top of the 255.
    EXPECT_EQ(255u + 2, Fmt("<%.99999f>", 1.0).size());
    EXPECT_EQ("nan", Fmt("%f", std::nan("")));
}

TEST(XStringFormatterTest, AppendFormatKeepsWhatWasThere)
{
    XStringA s("x=");
    s.AppendFormat("%d", 1);
    EXPECT_STREQ("x=1", s.GetBuffer());
    // Format discards the "x=1" built so far, where AppendFormat added to it.
    s.Format("%s", "y");
    EXPECT_STREQ("y", s.GetBuffer());
}

TEST(XStringFormatterTest, WideFormatTakesWideArguments)
{
    XStringW s;
    // 2.25 lies exactly between 2.2 and 2.3 and rounds to the even digit; zeros then fill it to
    // five characters.
    s.Format(u"%@|%s|%c|%05.1f|%d", XStringW(u"\u00e9t\u00e9"), u"w", static_cast<char16_t>(0x263A), 2.25,
             -3);
    EXPECT_EQ(std::u16string(u"\u00e9t\u00e9|w|\u263A|002.2|-3"), std::u16string(s.GetBuffer()));
}

}  // namespace
