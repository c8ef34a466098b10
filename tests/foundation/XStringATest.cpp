/*
 * Checks the byte string class from construction to number and hex parsing, with most weight on
 * boundary input: null, empty, out of range, overflowing, or pointing into the string itself. Each
 * test builds its own strings, so none depends on another. Substring and split cases are tables
 * whose rows are named through SCOPED_TRACE. Results are mostly compared through Bytes, which
 * takes the stored length into account, so a stray or lost byte shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "XStringA.h"

namespace {

// Uses the stored length instead of the terminator, so bytes behind an embedded NUL take part in
// the comparison.
std::string Bytes(const XStringA& s)
{
    return std::string(s.GetBuffer(), static_cast<std::size_t>(s.GetLength()));
}

TEST(XStringATest, ConstructionCopiesTextAndTreatsNullAsEmpty)
{
    const XStringA empty(static_cast<const char*>(nullptr));
    EXPECT_STREQ("", empty.GetBuffer());
    EXPECT_TRUE(empty.IsEmpty());

    XStringA withNul;
    withNul.Append("a\0b", 3);
    EXPECT_EQ(3, withNul.GetLength());
    EXPECT_EQ(3, XStringA(withNul).GetLength()) << "a copy keeps every byte";
    EXPECT_EQ("xa", Bytes(XStringA("x", withNul))) << "concatenation stops at the first NUL";
    EXPECT_EQ("ab", Bytes(XStringA(XStringA("a"), "b")));
    EXPECT_EQ("a", Bytes(XStringA(XStringA("a"), static_cast<const char*>(nullptr))));
    EXPECT_EQ("z", Bytes(XStringA('z')));
}

TEST(XStringATest, AssignAndAppendAliasingTheirOwnBuffer)
{
    XStringA s("abcdef");
    // The source lies inside the buffer being replaced. Its text must be read out before that
    // buffer is overwritten or freed.
    s.Assign(s.GetBuffer() + 2);
    EXPECT_EQ("cdef", Bytes(s));
    // Growing the buffer may move it, which would leave the argument pointing at freed memory
    // unless the text is secured first.
    s.Append(s.GetBuffer());
    EXPECT_EQ("cdefcdef", Bytes(s));
    s.Assign(s);
    EXPECT_EQ("cdefcdef", Bytes(s));
    s.Empty(10);
    EXPECT_TRUE(s.IsEmpty());
    s.Append(static_cast<const void*>("xyz"), 0);
    EXPECT_TRUE(s.IsEmpty());
}

struct SubstringCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    XStringA (*make)(const XStringA&);
    const char* expected;
};

TEST(XStringATest, SubstringsCutAtTheEnds)
{
    const XStringA abcdef("abcdef");
    // A count of 0 makes Mid run to the end, while a negative count gives nothing. The second
    // number of Extract is an end position, not a count: -1 stands for the end of the text, and an
    // end before the start, as in (2,1), gives an empty string.
    const SubstringCase cases[] = {
        {"Mid(2,0) runs to the end", [](const XStringA& s) { return s.Mid(2, 0); }, "cdef"},
        {"Mid(2,10) is cut", [](const XStringA& s) { return s.Mid(2, 10); }, "cdef"},
        {"Mid(6,1) at the end", [](const XStringA& s) { return s.Mid(6, 1); }, ""},
        {"Mid negative count", [](const XStringA& s) { return s.Mid(1, -1); }, ""},
        {"Extract(1,-1)", [](const XStringA& s) { return s.Extract(1, -1); }, "bcdef"},
        {"Extract(2,1)", [](const XStringA& s) { return s.Extract(2, 1); }, ""},
        {"Extract end beyond", [](const XStringA& s) { return s.Extract(4, 99); }, "ef"},
        {"Right(10)", [](const XStringA& s) { return s.Right(10); }, "abcdef"},
        {"Right(0)", [](const XStringA& s) { return s.Right(0); }, ""},
        {"Left(-1)", [](const XStringA& s) { return s.Left(-1); }, ""},
        {"Left(3)", [](const XStringA& s) { return s.Left(3); }, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Bytes(c.make(abcdef)));
    }
}

TEST(XStringATest, FindAndCompare)
{
    const XStringA s("abcabc");
    EXPECT_EQ(-1, s.Find(""));
    EXPECT_EQ(-1, s.Find(nullptr));
    EXPECT_EQ(-1, XStringA("abc").Find("c", 5));
    EXPECT_EQ(3, s.Find("a", 1));
    // A negative start is treated as 0, whereas a start beyond the end, as with 5 above, finds
    // nothing.
    EXPECT_EQ(0, s.Find("a", -4));
    // "cab" occurs at 2 alone, which lies before the start.
    EXPECT_EQ(-1, s.Find("cab", 3));
    EXPECT_EQ(-1, s.Find("abcabcd"));
    // A first character met again before the whole text matches.
    EXPECT_EQ(4, XStringA("aabaab").Find("ab", 2));
    // The "ba" at 1 fails on the 'c' at 3; the search has to go on from there and match at 5.
    EXPECT_EQ(5, XStringA("abacabad").Find("bad"));
    EXPECT_EQ(3, s.ReverseFind("abc"));
    EXPECT_TRUE(s.StartsWith(""));
    EXPECT_TRUE(s.EndsWith("bc"));
    EXPECT_FALSE(XStringA("ab").StartsWith("abc"));
    EXPECT_EQ(-1, XStringA("a").Compare("\xE9"));  // unsigned bytes
    EXPECT_EQ(1, XStringA("b").Compare("a"));
    EXPECT_EQ(0, XStringA("").Compare(nullptr));
}

TEST(XStringATest, EditingInPlace)
{
    XStringA s(" \t\r\nab c\v\f ");
    s.Trim();
    EXPECT_EQ("ab c", Bytes(s));
    XStringA blank("   ");
    blank.TrimLeft();
    EXPECT_TRUE(blank.IsEmpty());

    // Only the ASCII letters change; the byte \xC4 passes through as it is.
    XStringA mixed("aZ\xC4z");
    mixed.MakeUpper();
    EXPECT_EQ("AZ\xC4Z", Bytes(mixed));

    XStringA edit("abc");
    edit.Insert(3, 'd');
    // The text is "abcd" by now. Position 9 lies beyond its length of 4 and the call is ignored,
    // while the insertion above at 3, exactly the length, appended.
    edit.Insert(9, "x");
    edit.Insert(0, "__");
    EXPECT_EQ("__abcd", Bytes(edit));
    edit.Delete(0, 100);
    EXPECT_TRUE(edit.IsEmpty());

    XStringA remove("aaab");
    remove.Remove("aa");  // rescans from the start after each removal
    EXPECT_EQ("ab", Bytes(remove));
    XStringA nested("xaabby");
    // Taking out the inner "ab" leaves "xaby", where the outer letters now form a new "ab" that
    // goes as well.
    nested.Remove("ab");
    EXPECT_EQ("xy", Bytes(nested));
}

TEST(XStringATest, ReplaceDoesNotRescanInsertedText)
{
    XStringA s("aXa");
    // Inserted text holds the search text again, so the scan must continue behind it; a rescan
    // would never end.
    s.Replace("a", "aa");
    EXPECT_EQ("aaXaa", Bytes(s));
    s.Replace("X", "");
    EXPECT_EQ("aaaa", Bytes(s));
    // An empty search text matches nowhere and leaves the string unchanged.
    s.Replace("", "b");
    EXPECT_EQ("aaaa", Bytes(s));
}

struct SplitCase
{
    const char* name;
    const char* text;
    const char* delimiters;
    bool skipEmpty;
    bool keepDelimiter;
    std::vector<std::string> expected;
};

TEST(XStringATest, SplitTable)
{
    // Any character of the delimiter set ends a piece by itself. With kept delimiters,
    // "k=1\r\nj=2" therefore gives "k=1\r", then "\n" alone, then "j=2". When empty pieces are
    // kept, a delimiter at the end adds one last empty piece.
    const SplitCase cases[] = {
        {"skip empty", "a||b|", "|", true, false, {"a", "b"}},
        {"keep empty", "a||b|", "|", false, false, {"a", "", "b", ""}},
        {"trailing delimiter", "a,b,", ",", false, false, {"a", "b", ""}},
        {"empty text", "", ",", false, false, {""}},
        {"empty text skipping", "", ",", true, false, {}},
        {"no delimiters", "a|b", "", true, false, {"a|b"}},
        {"each character delimits", "a.b c", ". ", true, false, {"a", "b", "c"}},
        {"ini lines", "k=1\r\nj=2", "\r\n", false, true, {"k=1\r", "\n", "j=2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const XStringAList list = XStringA(c.text).Split(c.delimiters, c.skipEmpty, c.keepDelimiter);
        std::vector<std::string> got;
        for (int i = 0; i < list.GetCount(); ++i) got.push_back(list.GetAt(i).GetBuffer());
        EXPECT_EQ(c.expected, got);
    }
}

TEST(XStringATest, NumberAndTruthReadings)
{
    // Empty text reads as -1 but text without a number as 0, so a caller can tell these two apart.
    EXPECT_EQ(-1, XStringA("").ToInt());
    EXPECT_EQ(12, XStringA("12ab").ToInt());
    EXPECT_EQ(0, XStringA("x").ToInt());
    EXPECT_EQ(-7, XStringA("  -7").ToInt());
    // Too large a number stops at the int maximum instead of wrapping round.
    EXPECT_EQ(2147483647, XStringA("99999999999").ToInt());
    EXPECT_EQ(4294967295u, XStringA("").ToUInt());
    // Empty, negative and overflowing text all give the unsigned maximum, so that result does not
    // tell which one it was.
    EXPECT_EQ(4294967295u, XStringA("-1").ToUInt());
    EXPECT_EQ(4294967295u, XStringA("99999999999").ToUInt());
    EXPECT_EQ(42u, XStringA("42").ToUInt());

    // Truth is the default: a trailing space in "FALSE " or a second zero in "00" is enough to
    // make the text true.
    for (const char* text : {"", "yes", "FALSE ", "00", "1"}) EXPECT_TRUE(XStringA(text).ToBool()) << text;
    for (const char* text : {"FaLsE", "0", "false"}) EXPECT_FALSE(XStringA(text).ToBool()) << text;

    // Empty text and a lone '-' pass too, so a true answer does not promise that there is a digit.
    for (const char* text : {"", "-", "-12", "007"}) EXPECT_TRUE(XStringA(text).IsNumber()) << text;
    for (const char* text : {"1.5", "+1", "1-", " 1"}) EXPECT_FALSE(XStringA(text).IsNumber()) << text;
}

TEST(XStringATest, HexReadings)
{
    // Three digits leave one without a partner, so the text fails although each character is a hex
    // digit.
    EXPECT_FALSE(XStringA("0A1").IsHex());
    EXPECT_TRUE(XStringA("0a 1B").IsHex());
    EXPECT_TRUE(XStringA("").IsHex());
    EXPECT_FALSE(XStringA("0G").IsHex());

    std::vector<unsigned char> bytes;
    EXPECT_EQ(2, XStringA("0A1b").HexToBytes(bytes));
    // The vector ends up one byte longer than the result. Use the returned count, not size(), as
    // the number of bytes read.
    EXPECT_EQ((std::vector<unsigned char>{0x0A, 0x1B, 0x00}), bytes);
    EXPECT_EQ(3, XStringA("0A 1B").HexToBytes(bytes)) << "spaces pair up as nibble 0";
    // Pairs are cut by position, spaces included: "0A", " 1", then 'B' without a partner, whose
    // low nibble becomes 0.
    EXPECT_EQ((std::vector<unsigned char>{0x0A, 0x01, 0xB0}),
              std::vector<unsigned char>(bytes.begin(), bytes.begin() + 3));
    bytes.assign(1, 0x55);
    EXPECT_EQ(0, XStringA("XY").HexToBytes(bytes));
    EXPECT_EQ(1u, bytes.size()) << "a failed reading leaves the output alone";

    unsigned char out[2] = {0, 0};
    EXPECT_EQ(1, XStringA("7f").HexToByte(out, 2));
    EXPECT_EQ(0x7F, out[0]);
    EXPECT_EQ(2, XStringA("A B").HexToByte(out, 2));
    // Three characters make two pairs, the second one incomplete, so a single byte of room gives
    // 0.
    EXPECT_EQ(0, XStringA("A B").HexToByte(out, 1)) << "no room";
    EXPECT_EQ(0, XStringA("0102").HexToByte(out, 2)) << "too long";
}

TEST(XStringATest, DuplicateBufferAllocatesNothingForEmpty)
{
    std::unique_ptr<char[]> out;
    // An empty string leaves the pointer null, so check the returned length before reading through
    // it.
    EXPECT_EQ(0, XStringA().DuplicateBuffer(out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(3, XStringA("abc").DuplicateBuffer(out));
    EXPECT_STREQ("abc", out.get());
}

}  // namespace
