#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZPNJson.h"

namespace {

std::vector<std::string> ToVector(const XStringAList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetAt(i).GetBuffer());
    return out;
}

// What clients really send: raw control characters and unescaped backslashes inside strings.
TEST(CZPNJsonTest, RepairsStringsBeforeParsing)
{
    struct Row
    {
        const char* name;
        const char* body;
        const char* member;
        const char* text;
    };
    const Row rows[] = {
        {"raw line feed", "{\"name\":\"line1\nline2\"}", "name", "line1\nline2"},
        {"raw tab, return, form feed, backspace", "{\"s\":\"a\tb\rc\fd\be\"}", "s", "a\tb\rc\fd\be"},
        {"standard escapes stay escapes", "{\"path\":\"C:\\temp\\new\"}", "path", "C:\temp\new"},
        {"unknown escape keeps its backslash", "{\"path\":\"C:\\data\"}", "path", "C:\\data"},
        {"unicode escape is decoded", "{\"s\":\"\\u0041\\u00e9\\u20AC\"}", "s", "A\xC3\xA9\xE2\x82\xAC"},
        {"surrogate pair is one character", "{\"s\":\"\\ud83d\\ude00\"}", "s", "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", "{\"s\":\"a\\uD83Dz\"}", "s", "a\xEF\xBF\xBDz"},
        {"high surrogate before another escape", "{\"s\":\"\\uD83D\\u0041\"}", "s",
         "\xEF\xBF\xBD"
         "A"},
        {"unpaired low surrogate", "{\"s\":\"\\uDE00\"}", "s", "\xEF\xBF\xBD"},
        {"u without four hex digits keeps its backslash", "{\"s\":\"C:\\users\\u00e\"}", "s",
         "C:\\users\\u00e"},
        {"solidus escape is taken literally", "{\"s\":\"a\\/b\"}", "s", "a\\/b"},
        {"escaped quote does not end the string", "{\"s\":\"say \\\"hi\\\"\nnow\"}", "s", "say \"hi\"\nnow"},
        {"escaped backslash", "{\"s\":\"a\\\\b\"}", "s", "a\\b"},
        {"escaped backslash before a letter", "{\"s\":\"\\\\new\"}", "s", "\\new"},
        {"outside strings nothing changes", "{\n\t\"a\" :\r\n 1 }", "a", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZPNJson json;
        ASSERT_TRUE(json.Parse(row.body));
        EXPECT_STREQ(row.text, json.GetString(row.member).GetBuffer());
    }

    CZPNJson root;
    ASSERT_TRUE(root.Parse("\"a\nb\""));
    EXPECT_EQ(kJsonString, root.GetRootType());
}

TEST(CZPNJsonTest, RefusesWhatTheDefaultRulesRefuseAndKeepsThePreviousRoot)
{
    const std::string deep =
        std::string(CZPNJson::kMaxNesting + 1, '[') + std::string(CZPNJson::kMaxNesting + 1, ']');
    struct Row
    {
        const char* name;
        const char* body;
    };
    const Row rows[] = {
        {"null text", nullptr},
        {"empty text", ""},
        {"white space only", "  "},
        {"text after the root", "{} x"},
        {"trailing comma", "{\"a\":1,}"},
        {"comment", "{\"a\":1 /* c */}"},
        {"NaN", "{\"a\":NaN}"},
        {"other raw control character", "{\"a\":\"x\x01y\"}"},
        {"unterminated string", "{\"a\":\"x}"},
        {"nested too deep", deep.c_str()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZPNJson json;
        ASSERT_TRUE(json.Parse("{\"keep\":1}"));
        EXPECT_FALSE(json.Parse(row.body));
        int value = 0;
        EXPECT_TRUE(json.GetInt("keep", value));
        EXPECT_EQ(1, value);
    }

    const std::string deepest =
        std::string(CZPNJson::kMaxNesting, '[') + std::string(CZPNJson::kMaxNesting, ']');
    CZPNJson json;
    EXPECT_TRUE(json.Parse(deepest.c_str()));
}

TEST(CZPNJsonTest, NonObjectRootFindsNothing)
{
    for (const char* body : {"5", "[{\"a\":1}]", "\"a\"", "null"}) {
        SCOPED_TRACE(body);
        CZPNJson json;
        ASSERT_TRUE(json.Parse(body));
        EXPECT_NE(kJsonObject, json.GetRootType());
        EXPECT_FALSE(json.HasMember("a"));
        EXPECT_EQ(-1, json.GetType("a"));
        EXPECT_TRUE(json.GetString("a").IsEmpty());
        EXPECT_EQ(0, json.GetKeys("").GetCount());
    }
}

TEST(CZPNJsonTest, SearchOrderRootFirstThenDepthFirst)
{
    struct Row
    {
        const char* name;
        const char* body;
        int expected;  // -1: not found
    };
    const Row rows[] = {
        {"root member wins over a deeper one", "{\"a\":{\"b\":{\"id\":5}},\"id\":7}", 7},
        {"earlier subtree wins over later sibling", "{\"a\":{\"b\":{\"id\":5}},\"c\":{\"id\":7}}", 5},
        {"deep match in an earlier member beats a shallow later one", "{\"a\":{\"x\":{\"id\":1},\"id\":2}}",
         1},
        {"arrays are not entered", "{\"l\":[{\"id\":1}],\"o\":{\"l\":[{\"id\":2}]}}", -1},
        {"names are case-sensitive", "{\"ID\":1,\"o\":{\"Id\":2}}", -1},
        {"first of duplicate names", "{\"id\":1,\"id\":2}", 1},
        {"first of duplicate nested names", "{\"a\":{\"id\":1,\"id\":2},\"b\":{\"id\":3}}", 1},
        {"root member after a nested one", "{\"a\":{\"b\":{\"id\":5}},\"c\":[],\"id\":7}", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CZPNJson json;
        ASSERT_TRUE(json.Parse(row.body));
        // Asked many times, so that later answers come from the name index a busy document gets.
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            int value = -1;
            EXPECT_EQ(row.expected != -1, json.GetInt("id", value));
            EXPECT_EQ(row.expected, value);
            EXPECT_EQ(row.expected != -1, json.HasMember("id"));
        }
    }
}

TEST(CZPNJsonTest, GetIntOnlyForSigned32BitIntegers)
{
    struct Row
    {
        const char* value;
        bool ok;
        int expected;
    };
    const Row rows[] = {
        {"5", true, 5},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967295", false, 0},
        {"5.0", false, 0},
        {"1e2", false, 0},
        {"\"5\"", false, 0},
        {"true", false, 0},
        {"null", false, 0},
        {"{}", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        CZPNJson json;
        ASSERT_TRUE(json.Parse((std::string("{\"n\":") + row.value + "}").c_str()));
        int value = 1234;
        EXPECT_EQ(row.ok, json.GetInt("n", value));
        EXPECT_EQ(row.ok ? row.expected : 1234, value);
    }
}

TEST(CZPNJsonTest, TextOfEveryKindOfValue)
{
    struct Row
    {
        const char* value;
        const char* text;
        int type;
    };
    const Row rows[] = {
        {"null", "null", kJsonNull},
        {"false", "false", kJsonFalse},
        {"true", "true", kJsonTrue},
        {"\"a b\"", "a b", kJsonString},
        {"\"\"", "", kJsonString},
        {"-1", "-1", kJsonNumber},
        {"2147483648", "2147483648", kJsonNumber},
        {"4294967295", "4294967295", kJsonNumber},
        {"4294967296", "", kJsonNumber},
        {"-2147483649", "", kJsonNumber},
        {"0.1", "0.100000", kJsonNumber},
        {"5.0", "5.000000", kJsonNumber},
        {"-1.5e1", "-15.000000", kJsonNumber},
        {"{ \"a\" : 1, \"b\" : [ true, \"x\" ], \"c\" : {} }", "{\"a\":1,\"b\":[true,\"x\"],\"c\":{}}",
         kJsonObject},
        {"{\"s\":\"q\\\"t\\tb\\\\\"}", "{\"s\":\"q\\\"t\\tb\\\\\"}", kJsonObject},
        {"[\"a\",\"b\"]", "a|b|", kJsonArray},
        {"[1,\"\",2]", "1|2|", kJsonArray},
        {"[[\"a\",\"b\"],\"c\"]", "a|b||c|", kJsonArray},
        {"[[],{\"k\":null},1.5]", "{\"k\":null}|1.500000|", kJsonArray},
        {"[]", "", kJsonArray},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        CZPNJson json;
        ASSERT_TRUE(json.Parse((std::string("{\"v\":") + row.value + "}").c_str()));
        EXPECT_STREQ(row.text, json.GetString("v").GetBuffer());
        EXPECT_EQ(row.type, json.GetType("v"));
    }

    CZPNJson json;
    ASSERT_TRUE(json.Parse("{\"v\":1}"));
    EXPECT_TRUE(json.GetString("missing").IsEmpty());
    EXPECT_EQ(-1, json.GetType("missing"));
}

// "%f" of the largest doubles would run past 300 characters; the text stays bounded.
TEST(CZPNJsonTest, HugeFloatingNumbersGiveBoundedText)
{
    CZPNJson json;
    ASSERT_TRUE(json.Parse("{\"big\":1e300,\"small\":-1.7976931348623157e308}"));
    const XStringA big = json.GetString("big");
    EXPECT_LE(big.GetLength(), 255);
    EXPECT_TRUE(big.StartsWith("1000000000000000052504760255204420248704468581108159154915854115"));
    const XStringA small = json.GetString("small");
    EXPECT_LE(small.GetLength(), 255);
    EXPECT_TRUE(small.StartsWith("-17976931348623157"));
}

TEST(CZPNJsonTest, KeysInDocumentOrder)
{
    CZPNJson json;
    ASSERT_TRUE(json.Parse("{\"b\":1,\"a\":2,\"o\":{\"z\":{},\"y\":[]},\"l\":[{\"q\":1}]}"));
    EXPECT_EQ((std::vector<std::string>{"b", "a", "o", "l"}), ToVector(json.GetKeys("")));
    EXPECT_EQ((std::vector<std::string>{"b", "a", "o", "l"}), ToVector(json.GetKeys(nullptr)));
    EXPECT_EQ((std::vector<std::string>{"z", "y"}), ToVector(json.GetKeys("o")));
    EXPECT_TRUE(ToVector(json.GetKeys("z")).empty());
    EXPECT_TRUE(ToVector(json.GetKeys("l")).empty());
    EXPECT_TRUE(ToVector(json.GetKeys("missing")).empty());
}

// The copy belongs to the caller, so it outlives a later parse of the same document.
TEST(CZPNJsonTest, FindValueCopiesTheValue)
{
    CZPNJson json;
    ASSERT_TRUE(json.Parse("{\"x\":{\"f\":{\"name\":[\"abc\",5]}}}"));
    EXPECT_TRUE(json.FindValue("f"));
    EXPECT_FALSE(json.FindValue("missing"));

    CZPNJsonValue value;
    EXPECT_EQ(kJsonNull, value.GetType());
    EXPECT_STREQ("null", CZPNJson::ToString(value).GetBuffer());
    ASSERT_TRUE(json.FindValue("f", &value));
    ASSERT_TRUE(json.Parse("{\"other\":true}"));
    EXPECT_EQ(kJsonObject, value.GetType());
    EXPECT_STREQ("{\"name\":[\"abc\",5]}", CZPNJson::ToString(value).GetBuffer());

    ASSERT_TRUE(json.FindValue("other", &value));
    EXPECT_STREQ("true", CZPNJson::ToString(value).GetBuffer());
}

}  // namespace

TEST(CZPNJsonTest, FirstMemberReadInPlaceMatchesTheTripThroughText)
{
    CZPNJson document;
    ASSERT_TRUE(
        document.Parse("{\"plain\":{\"draw\":[\"a\",1,-2,4294967295,[\"x\",\"\"],true,null],\"more\":1},"
                       "\"escapes\":{\"t\\\"x\":\"q\\\"b\\\\s/\u00e9\\n\\t\"},"
                       "\"raw\":{\"k\":\"line1\nline2\"},"
                       "\"nested\":{\"o\":{\"p\":[1]}},"
                       "\"empty\":{},"
                       "\"floating\":{\"f\":[1.5]},"
                       "\"nul\":{\"a\\u0000b\":[1]},"
                       "\"text\":\"{\\\"a\\\":1}\"}"));
    for (const char* name : {"plain", "escapes", "raw", "nested", "empty"}) {
        SCOPED_TRACE(name);
        XStringA memberName("unset");
        XStringA memberText("unset");
        ASSERT_TRUE(document.ReadFirstMember(name, memberName, memberText));
        CZPNJson entry;
        ASSERT_TRUE(entry.Parse(document.GetString(name).GetBuffer()));
        const XStringAList keys = entry.GetKeys("");
        const XStringA expectedName = keys.GetCount() > 0 ? keys.GetAt(0) : XStringA();
        EXPECT_STREQ(expectedName.GetBuffer(), memberName.GetBuffer());
        EXPECT_STREQ(entry.GetString(expectedName.GetBuffer()).GetBuffer(), memberText.GetBuffer());
    }
    XStringA memberName("unset");
    XStringA memberText;
    // A first name holding a NUL is left to the text way, which cannot find it again by its text.
    for (const char* name : {"floating", "text", "missing", "nul"}) {
        EXPECT_FALSE(document.ReadFirstMember(name, memberName, memberText)) << name;
    }
    EXPECT_STREQ("unset", memberName.GetBuffer());
}
