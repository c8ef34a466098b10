/*
 * Checks how the text arguments of a call are read as bool, int or string, and how Set cuts a
 * bar-separated text into those arguments. The read tests fill the argument list directly, so they
 * don't depend on the splitting, while the Set tests read the pieces back as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiFunctionInfo.h"

namespace {

// Adds the text straight to the list, bypassing Set, so it stays a single argument whatever it
// holds.
ApiFunctionInfo OneArgument(const char* text)
{
    ApiFunctionInfo call;
    call.strName = "call";
    call.listParam.Add(text);
    return call;
}

TEST(ApiFunctionInfoTest, TypedReads)
{
    struct Row
    {
        const char* text;
        bool boolOk;
        // Compared only when boolOk is true; intValue depends on intOk in the same way.
        bool boolValue;
        bool intOk;
        int intValue;
    };
    // The two readings are independent: "00" is the number 0 but no bool, "TRUE" in any case is a
    // bool but no number, and a lone "-" reads as 0.
    const Row rows[] = {
        {"0", true, false, true, 0},     {"1", true, true, true, 1},       {"FALSE", true, false, false, 0},
        {"TrUe", true, true, false, 0},  {"-12", false, false, true, -12}, {"", false, false, true, -1},
        {"-", false, false, true, 0},    {"00", false, false, true, 0},    {"2", false, false, true, 2},
        {"yes", false, false, false, 0}, {" 1", false, false, false, 0},   {"+1", false, false, false, 0},
        {"1.5", false, false, false, 0}, {"1-", false, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const ApiFunctionInfo call = OneArgument(row.text);
        EXPECT_EQ(1, call.GetParamCount());
        bool flag = true;
        EXPECT_EQ(row.boolOk, call.GetParamBool(0, flag));
        EXPECT_EQ(row.boolOk ? row.boolValue : true, flag);
        // No row expects 99, so a refused read that still wrote a number would show.
        int number = 99;
        EXPECT_EQ(row.intOk, call.GetParamInt(0, number));
        EXPECT_EQ(row.intOk ? row.intValue : 99, number);
        XStringA text;
        EXPECT_TRUE(call.GetParamString(0, text));
        EXPECT_STREQ(row.text, text.GetBuffer());
    }
}

TEST(ApiFunctionInfoTest, IndexOutsideTheArgumentsFails)
{
    // "1" is valid for all three reads, so only the index can make them fail.
    const ApiFunctionInfo call = OneArgument("1");
    for (int index : {-1, 1, 1000}) {
        SCOPED_TRACE(index);
        bool flag = false;
        int number = 5;
        XStringA text("untouched");
        EXPECT_FALSE(call.GetParamBool(index, flag));
        EXPECT_FALSE(call.GetParamInt(index, number));
        EXPECT_FALSE(call.GetParamString(index, text));
        EXPECT_FALSE(flag);
        EXPECT_EQ(5, number);
        EXPECT_STREQ("untouched", text.GetBuffer());
    }
}

TEST(ApiFunctionInfoTest, SetReplacesEarlierArguments)
{
    ApiFunctionInfo call;
    call.Set("first", "a|b");
    // A lone bar yields no arguments, so a count of 0 proves "a" and "b" were cleared.
    call.Set("second", "|");
    EXPECT_STREQ("second", call.strName.GetBuffer());
    EXPECT_EQ(0, call.GetParamCount());
}

TEST(ApiFunctionInfoTest, SetSplitsAtEveryBarDroppingEmptyPieces)
{
    struct Row
    {
        const char* text;
        std::vector<std::string> arguments;
    };
    // One closing bar adds nothing, yet "||" gives one argument where "|" gives none.
    const Row rows[] = {
        {"", {}},
        {"|", {}},
        {"one", {"one"}},
        {"one|", {"one"}},
        {"|one", {"one"}},
        {"one||", {"one"}},
        {"a|b|", {"a", "b"}},
        {"||", {""}},
        {"a||b|", {"a", "b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        ApiFunctionInfo call;
        call.Set("call", row.text);
        std::vector<std::string> arguments;
        for (int i = 0; i < call.GetParamCount(); ++i) {
            XStringA text;
            ASSERT_TRUE(call.GetParamString(i, text));
            arguments.emplace_back(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
        }
        EXPECT_EQ(arguments, row.arguments);
    }
}

}  // namespace
