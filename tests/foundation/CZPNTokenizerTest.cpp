/*
 * Walks one tokenizer through alternating NextToken and GetRemainder calls, then tries empty,
 * delimiter-only, delimiter-free and null texts. The calls in the first test build on each other:
 * each result depends on how far the earlier ones have advanced.
 */
#include <gtest/gtest.h>

#include "CZPNTokenizer.h"

namespace {

TEST(CZPNTokenizerTest, SkipsRunsOfDelimitersAndKeepsTheRemainder)
{
    CZPNTokenizer tokenizer(" ", "  a  b ");
    XStringA token("unchanged");
    // There is no remainder before the first NextToken, and the refused call must leave the
    // caller's string as it was.
    EXPECT_FALSE(tokenizer.GetRemainder(token));
    EXPECT_STREQ("unchanged", token.GetBuffer());

    EXPECT_TRUE(tokenizer.NextToken(token));
    EXPECT_STREQ("a", token.GetBuffer());
    XStringA rest;
    EXPECT_TRUE(tokenizer.GetRemainder(rest));
    // One delimiter after "a" is consumed with the token; the second blank stays at the front of
    // the remainder.
    EXPECT_STREQ(" b ", rest.GetBuffer());
    EXPECT_TRUE(tokenizer.NextToken(token));
    EXPECT_STREQ("b", token.GetBuffer());
    EXPECT_TRUE(tokenizer.GetRemainder(rest));
    EXPECT_STREQ("", rest.GetBuffer());
    EXPECT_FALSE(tokenizer.NextToken(token));
    // Unlike a refused GetRemainder, a failed NextToken empties the string it was given.
    EXPECT_TRUE(token.IsEmpty());
}

TEST(CZPNTokenizerTest, EmptyTextsAndDelimiters)
{
    XStringA token;
    CZPNTokenizer empty("|", "");
    EXPECT_FALSE(empty.NextToken(token));
    CZPNTokenizer onlyDelimiters("|", "|||");
    EXPECT_FALSE(onlyDelimiters.NextToken(token));
    CZPNTokenizer noDelimiters("", "a|b");
    EXPECT_TRUE(noDelimiters.NextToken(token));
    EXPECT_STREQ("a|b", token.GetBuffer());
    CZPNTokenizer nullText("|", nullptr);
    EXPECT_FALSE(nullText.NextToken(token));
}

}  // namespace
