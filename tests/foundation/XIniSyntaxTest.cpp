/*
 * Checks the rules for reading one INI line at a time: which kind of line it is, how a header name
 * or a key and its value are cut out, and how quotes are put on and taken off. The functions under
 * test are free functions fed with literal lines, so the tests share no state and can run in any
 * order. Line tables run each row under SCOPED_TRACE, so a failure names the line that caused it.
 */
#include <gtest/gtest.h>

#include "XIniSyntax.h"

namespace {

TEST(XIniSyntaxTest, LinesAreClassifiedInTheOrderOfTheirPlace)
{
    struct Row
    {
        const char* line;
        IniLineKind inside;
        IniLineKind before;  // before the first section
    };
    // A comment mark at the start beats brackets, so "// [A]" is no header. Inside a section '='
    // beats brackets as well: "a=[b]" is a key there, but a header while no section is open.
    const Row rows[] = {
        {"; note", IniLineKind::Comment, IniLineKind::Comment},
        {";; note", IniLineKind::Comment, IniLineKind::Comment},
        {"' note", IniLineKind::Comment, IniLineKind::Comment},
        {"// [A]", IniLineKind::Comment, IniLineKind::Comment},
        {":: k=v", IniLineKind::Comment, IniLineKind::Comment},
        {"/ single slash", IniLineKind::Other, IniLineKind::Other},
        {"", IniLineKind::Blank, IniLineKind::Blank},
        {"[Net]", IniLineKind::Header, IniLineKind::Header},
        {"x [Net] y", IniLineKind::Header, IniLineKind::Header},
        {"a=[b]", IniLineKind::Key, IniLineKind::Header},
        {"k=v", IniLineKind::Key, IniLineKind::Other},
        {"]wrong[", IniLineKind::Other, IniLineKind::Other},
        {"garbage", IniLineKind::Other, IniLineKind::Other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(ClassifyIniLine(row.line, true), row.inside);
        EXPECT_EQ(ClassifyIniLine(row.line, false), row.before);
    }
}

TEST(XIniSyntaxTest, HeaderNameIsBetweenTheFirstBracketAndTheNextClosingOne)
{
    struct Row
    {
        const char* line;
        const char* name;
    };
    // The name is taken as it stands, spaces included. "x[a[b]c" runs from the first '[' to the
    // next ']', so the inner '[' belongs to the name.
    const Row rows[] = {
        {"[Net]", "Net"}, {"[ Net ]", " Net "}, {"[]", ""}, {"[a]b]", "a"}, {"x[a[b]c", "a[b"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        XStringA name;
        ASSERT_TRUE(GetIniHeaderName(row.line, name));
        EXPECT_EQ(name, row.name);
    }
}

TEST(XIniSyntaxTest, ValueEndsAtTheFirstInlineCommentByPriority)
{
    struct Row
    {
        const char* line;
        const char* key;
        const char* value;
    };
    // Marks rank by kind, not by place: "k=a::b//c" is cut at "//", which leaves "a::b". A single
    // ';' cuts nothing. The first '=' splits the line, so "k==v" has the value "=v".
    const Row rows[] = {
        {"Port = 9100 ;; default", "Port", "9100"},
        {"k=a;b", "k", "a;b"},
        {"k=a//b", "k", "a"},
        {"k=x::y", "k", "x"},
        {"k=O'Neil", "k", "O"},
        {"k=a'b;;c", "k", "a'b"},  // ";;" wins over an earlier "'"
        {"k=a::b//c", "k", "a::b"},
        {" k = ", "k", ""},
        {"k==v", "k", "=v"},
        {"Name = \"My Printer\"", "Name", "\"My Printer\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        XStringA key;
        XStringA value;
        ASSERT_TRUE(SplitIniKeyLine(row.line, key, value));
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(value, row.value);
    }
    XStringA key;
    XStringA value;
    EXPECT_FALSE(SplitIniKeyLine("no equals", key, value));
}

TEST(XIniSyntaxTest, QuotingAddsMissingQuotesOnlyForValuesWithASpace)
{
    EXPECT_EQ("\"a b\"", QuoteIniValue("a b"));
    EXPECT_EQ("\"a b\"", QuoteIniValue("\"a b"));
    EXPECT_EQ("\"a b\"", QuoteIniValue("\"a b\""));
    EXPECT_EQ("ab", QuoteIniValue("ab"));
    EXPECT_EQ("a b", UnquoteIniValue("\"a b\""));
    EXPECT_EQ("a", UnquoteIniValue("\"a"));
    // One quote comes off each end, so a doubled pair leaves a single pair.
    EXPECT_EQ("\"x\"", UnquoteIniValue("\"\"x\"\""));
    // A lone quote is both the first and the last character, and must not be taken off twice.
    EXPECT_EQ("", UnquoteIniValue("\""));
}

}  // namespace
