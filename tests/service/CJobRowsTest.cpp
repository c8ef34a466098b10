/*
 * Checks how a job's "rows", "counters" and "copies" turn one function call with placeholders into
 * a filled call for a given row. Each job is built from JSON, its rows are asked to fill a
 * separate ApiFunctionInfo, and the arguments are read back from that. Errors come at two levels:
 * a job that makes no sense as a whole reports a problem text, while a bad value in one row only
 * makes the fill or the copy count for that row return false with a reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "CWebPrintData.h"

namespace {

// Both texts are pasted into the JSON as they are: the argument must already be escaped for a JSON
// string, and the second text is one or more top-level members without outer braces. It may not be
// empty, since a comma comes before it.
std::unique_ptr<CWebPrintData> Job(const std::string& argument, const std::string& more)
{
    const std::string body =
        "{\"functions\":{\"f0\":{\"drawDeviceFont\":[\"" + argument + "\",1]}}," + more + "}";
    auto job = CWebPrintData::Create("Printer1", body.c_str());
    EXPECT_NE(nullptr, job) << body;
    return job;
}

struct FillCase
{
    const char* argument;  // the call's first argument
    const char* more;      // the job's rows, counters, copies
    // Counted from 0; it picks the row's fields and also sets the counter's value, which is start
    // + row * step.
    int row;
    const char* expected;  // the filled argument, or what the refusal says
    bool filled;
};

// What a placeholder becomes, and what it refuses.
TEST(CJobRowsTest, FillsPlaceholdersFromTheRowAndTheCounters)
{
    // With start 5, step 10 and width 4, row 2 gives 5 + 2 * 10 = 25, padded to "0025". Width
    // counts digits without the sign, so -3 at width 3 is "-003". An empty counter starts at 1 and
    // steps by 1, so row 1 gives "2". A row's field wins over a counter of the same name, a
    // filled-in value is not searched for placeholders again, and an unclosed "{{" stays as text.
    const FillCase cases[] = {
        {"Hi {{name}}!", R"("rows":[{"name":"Ada"}])", 0, "Hi Ada!", true},
        {"{{ name }}/{{name}}", R"("rows":[{"name":"Ada"}])", 0, "Ada/Ada", true},
        {"{{a}} {{b}} {{c}} {{d}}", R"("rows":[{"a":1.5,"b":42,"c":-3,"d":true}])", 0, "1.5 42 -3 true",
         true},
        {"{{a}}", R"("rows":[{"a":12345678901234}])", 0, "12345678901234", true},
        {"{{name", R"("rows":[{"name":"Ada"}])", 0, "{{name", true},
        {"{{a}}", R"("rows":[{"a":"{{b}}","b":"x"}])", 0, "{{b}}", true},
        {"#{{n}}", R"("rows":[{},{},{}],"counters":{"n":{"start":5,"step":10,"width":4}})", 2, "#0025", true},
        {"{{n}}", R"("rows":[{}],"counters":{"n":{"start":-3,"width":3}})", 0, "-003", true},
        {"{{n}}", R"("rows":[{},{}],"counters":{"n":{}})", 1, "2", true},
        {"{{serial}}", R"("rows":[{"serial":"mine"}],"counters":{"serial":{}})", 0, "mine", true},
        {"{{x}}", R"("rows":[{"name":"Ada"}])", 0, "row 0 has no field \"x\"", false},
        {"{{x}}", R"("rows":[{"x":null}])", 0, "row 0: field \"x\" is null", false},
        {"{{x}}", R"("rows":[{"x":[1,2]}])", 0, "row 0: field \"x\" is an array", false},
        {"{{x}}", R"("rows":[{"x":"a|b"}])", 0, "holds \"|\"", false},
        {"{{x}}", R"("rows":[{"x":"a"},7])", 1, "row 1 is a number, not an object", false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " " + c.more);
        const auto job = Job(c.argument, c.more);
        ASSERT_TRUE(job->GetRows().IsSet());
        // The refused cases pass here too: a bad value, or even a row that is a number, is found
        // only when that row is filled.
        ASSERT_EQ("", std::string(job->GetRows().GetProblem().GetBuffer()));
        ApiFunctionInfo filled;
        XStringA why;
        const bool ok = job->GetRows().Fill(*job->GetFunction(0), c.row, 1, filled, why);
        ASSERT_EQ(c.filled, ok) << why.GetBuffer();
        if (!ok) {
            // Only part of the reason is compared, so the wording around it may change.
            EXPECT_NE(std::string::npos, std::string(why.GetBuffer()).find(c.expected)) << why.GetBuffer();
            continue;
        }
        XStringA text;
        ASSERT_TRUE(filled.GetParamString(0, text));
        EXPECT_EQ(c.expected, std::string(text.GetBuffer()));
        // Filling changes the placeholder text alone; the argument count, the entry key and the
        // function name carry over.
        EXPECT_EQ(2, filled.GetParamCount());
        EXPECT_EQ("f0", std::string(filled.strEntry.GetBuffer()));
        EXPECT_EQ("drawDeviceFont", std::string(filled.strName.GetBuffer()));
    }
}

// An empty value is an empty argument in its place; a text beyond ASCII goes through the code page as
// the job's own texts do, counting what it lost.
TEST(CJobRowsTest, FilledArgumentsKeepTheirPlaceAndCountLostCharacters)
{
    const auto job = Job("{{a}}", R"("rows":[{"a":""},{"a":"\u00e9\u0151"}])");
    ApiFunctionInfo filled;
    XStringA why;
    ASSERT_TRUE(job->GetRows().Fill(*job->GetFunction(0), 0, 1, filled, why));
    ASSERT_EQ(2, filled.GetParamCount());
    XStringA text;
    // If the empty value were dropped, the constant 1 would move to index 0 and this read would
    // miss it.
    filled.GetParamString(1, text);
    EXPECT_EQ("1", std::string(text.GetBuffer()));

    // The same object is filled a second time, so the new arguments must replace the old ones; the
    // 3 is the copy count that ends up in nCopies.
    ASSERT_TRUE(job->GetRows().Fill(*job->GetFunction(0), 1, 3, filled, why));
    filled.GetParamString(0, text);
    // The first character fits the code page as one byte; the second does not and becomes "?",
    // which is the one loss counted below. The UTF-8 form still holds both.
    EXPECT_EQ("\xe9?", std::string(text.GetBuffer()));
    filled.GetParamUtf8(0, text);
    EXPECT_EQ("\xc3\xa9\xc5\x91", std::string(text.GetBuffer()));
    EXPECT_EQ(1, filled.GetLostCount(0));
    EXPECT_EQ(3, filled.nCopies);
}

// What cannot run at all fails the whole job; "rows" is read at the top of the job only.
TEST(CJobRowsTest, ReadsOnlyRowsCountersAndCopiesThatMakeSense)
{
    // The misspelt "widht" is deliberate: an unknown counter member is refused, so a typing error
    // cannot silently drop the padding. Width 21 is one past the limit. An empty "rows" array is
    // no problem in itself, as the row with copies 2 shows.
    const struct
    {
        const char* more;
        const char* problem;  // empty when the job has no problem
    } cases[] = {
        {R"("rows":{"a":1})", "\"rows\" is an object, not an array of objects"},
        {R"("rows":[],"counters":[1])", "\"counters\" is an array"},
        {R"("rows":[],"counters":{"n":5})", "counter \"n\" is a number"},
        {R"("rows":[],"counters":{"n":{"widht":3}})", "counter \"n\" has \"widht\""},
        {R"("rows":[],"counters":{"n":{"width":21}})", "width is not an integer from 0 to 20"},
        {R"("rows":[],"counters":{"n":{"step":1.5}})", "step is not an integer"},
        {R"("rows":[],"copies":0)", "\"copies\" is neither"},
        {R"("rows":[],"copies":true)", "\"copies\" is neither"},
        {R"("rows":[],"copies":2,"counters":{"n":{"start":1}})", ""},
        {R"("data":"x","rows":[])", "takes none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        const auto job = Job("x", c.more);
        // IsSet tells that the job has "rows" at all, not that they are usable; an object in place
        // of the array still counts.
        ASSERT_TRUE(job->GetRows().IsSet());
        const std::string problem = job->GetRows().GetProblem().GetBuffer();
        // Searching for an empty text succeeds in every string, so the case without a problem
        // needs an exact comparison.
        if (*c.problem == 0)
            EXPECT_EQ("", problem);
        else
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
    }
    // Here "rows" is merely the key of an entry under "functions", so it counts as a function.
    const auto nested = CWebPrintData::Create("Printer1", R"({"functions":{"rows":{"printBuffer":[]}}})");
    EXPECT_FALSE(nested->GetRows().IsSet());
    EXPECT_EQ(1, nested->GetFunctionCount());
}

TEST(CJobRowsTest, CopiesComeFromTheJobOrFromEachRow)
{
    // A text in "copies" names the field that holds each row's count. The number 2 and the text
    // "3" are both accepted; a missing field and a count of 0 are refused.
    const auto job = Job("x", R"("rows":[{"n":2},{"n":"3"},{},{"n":0}],"copies":"n")");
    const struct
    {
        int row;
        int copies;  // 0 when refused
    } cases[] = {{0, 2}, {1, 3}, {2, 0}, {3, 0}};
    for (const auto& c : cases) {
        int copies = 0;
        XStringA why;
        EXPECT_EQ(c.copies > 0, job->GetRows().GetCopies(c.row, copies, why)) << c.row;
        if (c.copies > 0) EXPECT_EQ(c.copies, copies);
    }
    int copies = 0;
    XStringA why;
    // A number in "copies" holds for a row that has no fields.
    EXPECT_TRUE(Job("x", R"("rows":[{}],"copies":4)")->GetRows().GetCopies(0, copies, why));
    EXPECT_EQ(4, copies);
}

}  // namespace
