/*
 * Converts between UTF-8, UTF-16 and the system code page and checks the replacement of what
 * cannot be decoded or represented. The system code page is process-wide, so the order of the
 * SetSystemCodePage calls decides what the later conversions give.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextConversion.h"
#include "XStringA.h"

namespace {

std::u16string Wide(const char* utf8)
{
    std::unique_ptr<char16_t[]> out;
    const int count = Utf8ToWide(utf8, out);
    // The count is looked at first, so the buffer is not touched when nothing was converted.
    return count == 0 ? std::u16string() : std::u16string(out.get(), static_cast<std::size_t>(count));
}

TEST(TextConversionTest, Utf8DecodingReplacesMalformedSequences)
{
    EXPECT_EQ(u"a\u00e9\u20ac", Wide("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(std::u16string(u"\U0001F600"), Wide("\xF0\x9F\x98\x80"));
    EXPECT_EQ(u"\uFFFDx", Wide("\xC3x")) << "truncated sequence";
    // Two replacements: C0 can never start a sequence, and AF is then a stray continuation byte.
    EXPECT_EQ(u"\uFFFD\uFFFD", Wide("\xC0\xAF")) << "overlong encoding";
    EXPECT_EQ(u"\uFFFD", Wide("\xED\xA0\x80")) << "encoded surrogate";
    EXPECT_EQ(u"", Wide(""));
    EXPECT_EQ(u"", Wide(nullptr));
}

TEST(TextConversionTest, SystemCodePageRoundTripAndChoice)
{
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    std::unique_ptr<char[]> narrow;
    // One byte for the accented letter, one '?' for the pair and one for '!' make 3.
    EXPECT_EQ(3, WideToAnsi(u"\u00e9\U0001F600!", narrow)) << "a surrogate pair is one '?'";
    EXPECT_STREQ("\xE9?!", narrow.get());

    const XStringA latin("\xE9t\xE9 \x80");
    const char16_t* wide = latin.ToWide(CodePage::System);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(u"\u00e9t\u00e9 \u20ac", std::u16string(wide));
    EXPECT_EQ(u"", std::u16string(XStringA().ToWide(CodePage::Utf8)));

    EXPECT_FALSE(SetSystemCodePage("NO-SUCH-CODEPAGE"));
    EXPECT_FALSE(SetSystemCodePage("UTF-16")) << "not an ASCII superset";
    // Both refused names leave the earlier code page in force.
    EXPECT_STREQ("CP1252", GetSystemCodePage());
    ASSERT_TRUE(SetSystemCodePage("ISO-8859-5"));
    EXPECT_EQ(1, WideToAnsi(u"\u0416", narrow));
    EXPECT_STREQ("\xB6", narrow.get());
    ASSERT_TRUE(SetSystemCodePage("CP1252"));

    std::unique_ptr<char[]> copy;
    EXPECT_EQ(0, DuplicateText("", copy));
    // Empty text gives no buffer at all, not one that holds just a terminator.
    EXPECT_EQ(nullptr, copy);
}

}  // namespace
