/*
 * Checks that a UTF-16 string is built, copied, moved and converted to the system code page.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextConversion.h"
#include "XStringW.h"

namespace {

TEST(XStringWTest, BuildsAndConvertsToTheSystemCodePage)
{
    XStringW s(u"caf");
    s.Append(u"\u00e9 \u20ac\u4e2d");
    // Three letters, the accented one, a space, the euro sign and one ideograph make 7 units.
    EXPECT_EQ(7, s.GetLength());
    // ToAnsi converts by this setting, so it must be in place first.
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    EXPECT_STREQ("caf\xE9 \x80?", s.ToAnsi()) << "a character the code page lacks becomes '?'";
    EXPECT_STREQ("", XStringW().ToAnsi());

    std::unique_ptr<char16_t[]> copy;
    EXPECT_EQ(7, s.DuplicateBuffer(copy));
    EXPECT_EQ(std::u16string(s.GetBuffer()), std::u16string(copy.get()));
    XStringW moved(std::move(s));
    EXPECT_EQ(7, moved.GetLength());
    EXPECT_EQ(0, s.GetLength());  // NOLINT: the moved-from string is empty and usable
    s.Assign(moved);
    EXPECT_EQ(7, s.GetLength());
}

}  // namespace
