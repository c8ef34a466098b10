#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CWebPrintData.h"
#include "TextConversion.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

const char* const kTwoCalls = "{\"func0\":{\"checkLabelStatus\":[]},\"func1\":{\"printBuffer\":[]}}";

// A call as "name(arg,arg)", so whole lists compare in one expectation.
std::string Describe(const ApiFunctionInfo& call)
{
    std::string text = std::string(call.strName.GetBuffer()) + "(";
    for (int i = 0; i < call.GetParamCount(); ++i) {
        XStringA arg;
        EXPECT_TRUE(call.GetParamString(i, arg));
        text += (i > 0 ? "," : "") + std::string(arg.GetBuffer(), static_cast<std::size_t>(arg.GetLength()));
    }
    return text + ")";
}

std::vector<std::string> Calls(const CWebPrintData& job)
{
    std::vector<std::string> calls;
    for (int i = 0; i < job.GetFunctionCount(); ++i) calls.push_back(Describe(*job.GetFunction(i)));
    EXPECT_EQ(nullptr, job.GetFunction(job.GetFunctionCount()));
    EXPECT_EQ(nullptr, job.GetFunction(-1));
    return calls;
}

std::unique_ptr<CWebPrintData> MustCreate(const std::string& body)
{
    auto job = CWebPrintData::Create("Printer1", body.c_str());
    EXPECT_NE(nullptr, job) << body;
    return job;
}

class CWebPrintDataTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(SetSystemCodePage("CP1252")); }
};

TEST_F(CWebPrintDataTest, ModeChoosesTheApiSetAndTheTraceTellsWhich)
{
    TraceCapture capture(kMainTraceKey, 1, "job");
    auto newApi = MustCreate(std::string("{\"id\":7,\"functions\":") + kTwoCalls + "}");
    auto oldApi = MustCreate(std::string("{\"id\":8,\"mode\":0,\"functions\":") + kTwoCalls + "}");
    ASSERT_NE(nullptr, newApi);
    ASSERT_NE(nullptr, oldApi);

    EXPECT_STREQ("Printer1", newApi->GetDeviceName().GetBuffer());
    EXPECT_EQ(7, newApi->GetRequestId());
    EXPECT_FALSE(newApi->IsModeSet());
    EXPECT_EQ(-1, newApi->GetMode());
    EXPECT_EQ((std::vector<std::string>{"checkLabelStatus()", "printBuffer()"}), Calls(*newApi));
    EXPECT_EQ(8, oldApi->GetRequestId());
    EXPECT_TRUE(oldApi->IsModeSet());
    EXPECT_EQ(0, oldApi->GetMode());
    EXPECT_EQ(Calls(*newApi), Calls(*oldApi));

    const std::string traces = capture.Text();
    EXPECT_NE(std::string::npos, traces.find("devicename: Printer1, Response ID : " +
                                             std::string(newApi->GetResponseId().GetBuffer()) +
                                             ", oldVersion : 1, function count : 2"))
        << traces;
    EXPECT_NE(std::string::npos, traces.find("devicename: Printer1, Response ID : " +
                                             std::string(oldApi->GetResponseId().GetBuffer()) +
                                             ", oldVersion : 0, function count : 2"));
    EXPECT_NE(std::string::npos, traces.find("{ func1 : printBuffer, 0 bytes }")) << traces;
}

// With the ordinary trace a job's calls are named with their sizes, not copied: the printer's trace
// of its command lines holds the texts, and a large job is not written to the log twice.
TEST_F(CWebPrintDataTest, TheOrdinaryTraceNamesCallsWithoutCopyingThem)
{
    TraceCapture capture(kMainTraceKey, 1);
    const std::string text(5000, 'Q');
    const auto job =
        CWebPrintData::Create("Printer1", (R"({"id":1,"functions":{"func0":{"drawDeviceFont":[")" + text +
                                           R"(",1]},"func1":"{\"printBuffer\":[]}"}})")
                                              .c_str());
    ASSERT_NE(nullptr, job);
    const std::string traces = capture.Text();
    EXPECT_NE(std::string::npos, traces.find("{ func0 : drawDeviceFont, 5003 bytes }")) << traces;
    EXPECT_NE(std::string::npos, traces.find("{ func1 : 18 bytes }")) << traces;
    EXPECT_EQ(std::string::npos, traces.find("QQQQ"));
}

TEST_F(CWebPrintDataTest, FunctionListForms)
{
    struct Row
    {
        const char* name;
        std::string body;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> twoCalls{"checkLabelStatus()", "printBuffer()"};
    // Enough calls that the names are looked up through the document's index rather than by walking it.
    std::string manyBody = "{\"id\":3,\"functions\":{";
    std::vector<std::string> manyCalls;
    for (int i = 0; i < 20; ++i) {
        manyBody +=
            "\"f" + std::to_string(i) + "\":{\"call" + std::to_string(i) + "\":[" + std::to_string(i) + "]},";
        manyCalls.push_back("call" + std::to_string(i) + "(" + std::to_string(i) + ")");
    }
    manyBody += "\"id\":{\"printBuffer\":[]},\"f0\":{\"again\":[]}}}";
    manyCalls.insert(manyCalls.end(), {"()", "call0(0)"});
    const Row rows[] = {
        {"object", std::string("{\"functions\":") + kTwoCalls + "}", twoCalls},
        {"string holding the object",
         "{\"functions\":\"{\\\"func0\\\":{\\\"checkLabelStatus\\\":[]},\\\"func1\\\":{\\\"printBuffer\\\":[]"
         "}}\"}",
         twoCalls},
        {"found below the top level", std::string("{\"job\":{\"functions\":") + kTwoCalls + "}}", twoCalls},
        {"document order, not name order",
         "{\"functions\":{\"b\":{\"second\":[1]},\"a\":{\"first\":[2]}}}",
         {"second(1)", "first(2)"}},
        {"missing", "{\"id\":1}", {}},
        {"entry that is a plain string", "{\"functions\":{\"f\":\"hello\"}}", {"()"}},
        {"entry that is an empty object", "{\"functions\":{\"f\":{}}}", {"()"}},
        {"entry with empty text is skipped",
         "{\"functions\":{\"f\":\"\",\"g\":[],\"h\":{\"printBuffer\":[]}}}",
         {"printBuffer()"}},
        {"only the first member of an entry",
         "{\"functions\":{\"f\":{\"one\":[1],\"two\":[2]}}}",
         {"one(1)"}},
        {"entry given as JSON text",
         "{\"functions\":{\"f\":\"{\\\"drawText\\\":\\\"x|y\\\"}\"}}",
         {"drawText(x,y)"}},
        // Entries are looked up by name in the whole document, so a top-level "id" shadows the entry.
        {"entry named like a top-level member",
         "{\"id\":3,\"functions\":{\"id\":{\"printBuffer\":[]}}}",
         {"()"}},
        {"many entries, one shadowed and one repeated", manyBody, manyCalls},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto job = MustCreate(row.body);
        ASSERT_NE(nullptr, job);
        EXPECT_EQ(row.calls, Calls(*job));
        EXPECT_FALSE(job->IsMalformed());
    }
}

// A "functions" that is neither an object nor a string holding one would run as a job without calls
// and report success with nothing printed; the job is marked so that it is refused.
TEST_F(CWebPrintDataTest, FunctionsThatAreNoObjectMarkTheJobMalformed)
{
    for (const char* body :
         {"{\"functions\":[{\"printBuffer\":[]}]}", "{\"functions\":5}", "{\"functions\":null}",
          "{\"functions\":\"nope\"}", "{\"functions\":\"[{\\\"a\\\":[1]}]\"}"}) {
        SCOPED_TRACE(body);
        auto job = MustCreate(body);
        ASSERT_NE(nullptr, job);
        EXPECT_TRUE(job->IsMalformed());
        EXPECT_EQ(0, job->GetFunctionCount());
    }
}

TEST_F(CWebPrintDataTest, ArgumentTexts)
{
    struct Row
    {
        const char* name;
        const char* arguments;  // JSON value of the call's member
        std::vector<std::string> params;
    };
    const Row rows[] = {
        {"array of texts and numbers", "[\"abc\",\"\",5,1.5]", {"abc", "5", "1.500000"}},
        {"other value kinds", "[true,null,-7,{\"k\":1}]", {"true", "null", "-7", "{\"k\":1}"}},
        {"nested arrays flatten", "[[\"a\",\"b\"],\"c\"]", {"a", "b", "c"}},
        {"one text with bars", "\"Hello|World\"", {"Hello", "World"}},
        {"a bar inside an array element splits it", "[\"x|y\"]", {"x", "y"}},
        {"empty pieces are dropped", "\"a||b|\"", {"a", "b"}},
        {"one bar gives none", "\"|\"", {}},
        {"two bars give one empty argument", "\"||\"", {""}},
        {"empty array gives none", "[]", {}},
        {"UTF-8 becomes the system code page", "[\"\xC3\xA9\xE2\x82\xAC\"]", {"\xE9\x80"}},
        {"characters the code page lacks", "[\"\xE4\xB8\xAD!\"]", {"?!"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto job = MustCreate(std::string("{\"functions\":{\"f\":{\"call\":") + row.arguments + "}}}");
        ASSERT_NE(nullptr, job);
        ASSERT_EQ(1, job->GetFunctionCount());
        const ApiFunctionInfo& call = *job->GetFunction(0);
        EXPECT_STREQ("call", call.strName.GetBuffer());
        std::vector<std::string> params;
        for (int i = 0; i < call.listParam.GetCount(); ++i)
            params.emplace_back(call.listParam.GetAt(i).GetBuffer());
        EXPECT_EQ(row.params, params);
    }
}

TEST_F(CWebPrintDataTest, DirectPrintData)
{
    struct Row
    {
        const char* name;
        const char* body;
        std::vector<std::string> calls;
    };
    const Row rows[] = {
        {"hex mode decodes", "{\"mode\":2,\"data\":\"414243\"}", {"DirectPrintData(ABC,3)"}},
        {"hex digits in either case", "{\"mode\":2,\"data\":\"6a6B\"}", {"DirectPrintData(jk,2)"}},
        {"other mode takes the text", "{\"mode\":1,\"data\":\"414243\"}", {"DirectPrintData(414243,6)"}},
        {"no mode takes the text", "{\"data\":\"414243\"}", {"DirectPrintData(414243,6)"}},
        {"bad hex gives an empty payload", "{\"mode\":2,\"data\":\"41G2\"}", {"DirectPrintData(,0)"}},
        {"odd hex digit count", "{\"mode\":2,\"data\":\"414\"}", {"DirectPrintData(,0)"}},
        {"hex text with spaces", "{\"mode\":2,\"data\":\" 41 42 43 \"}", {"DirectPrintData(ABC,3)"}},
        // Raw data arrives whole: every byte value, the "|" separator included, and no code-page trip.
        {"hex keeps every byte",
         "{\"mode\":2,\"data\":\"7C 80 FF 00 41 0D 0A\"}",
         {std::string("DirectPrintData(|\x80\xFF\0A\r\n,7)", 26)}},
        {"hex bytes are not read as UTF-8",
         "{\"mode\":2,\"data\":\"C3A9\"}",
         {"DirectPrintData(\xC3\xA9,2)"}},
        {"text keeps its separators", "{\"mode\":1,\"data\":\"a|b||\"}", {"DirectPrintData(a|b||,5)"}},
        {"text goes to the code page", "{\"mode\":0,\"data\":\"\xC3\xA9|\"}", {"DirectPrintData(\xE9|,2)"}},
        {"data found below the top level",
         "{\"mode\":2,\"x\":{\"data\":\"4142\"}}",
         {"DirectPrintData(AB,2)"}},
        {"data wins over functions",
         "{\"data\":\"xy\",\"functions\":{\"f\":{\"printBuffer\":[]}}}",
         {"DirectPrintData(xy,2)"}},
        {"empty data makes no call", "{\"data\":\"\",\"functions\":{\"f\":{\"printBuffer\":[]}}}", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto job = MustCreate(row.body);
        ASSERT_NE(nullptr, job);
        EXPECT_EQ(row.calls, Calls(*job));
    }
}

TEST_F(CWebPrintDataTest, OnlyJsonObjectsAreAccepted)
{
    for (const char* body :
         {"[1,2]", "plain text", "", "5", "null", "{\"a\":", "{\"functions\":{}} trailing"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(nullptr, CWebPrintData::Create("Printer1", body));
    }

    auto empty = MustCreate("{}");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->GetFunctionCount());
    EXPECT_EQ(0, empty->GetRequestId());
    EXPECT_EQ(-1, empty->GetMode());
    EXPECT_FALSE(empty->IsModeSet());
}

// Reading a call costs the thread that reads every client's requests: a list longer than the limit is
// refused whole, in either form, before any call is read.
TEST_F(CWebPrintDataTest, FunctionListsBeyondTheLimitAreRefused)
{
    const auto list = [](int count, const char* quote) {
        std::string text = "{";
        for (int i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + std::string(quote) + "f" + std::to_string(i) + quote + ":{" + quote +
                    "clearBuffer" + quote + ":[]}";
        }
        return text + "}";
    };
    constexpr int kLimit = CWebPrintData::kMaxFunctionCount;

    auto full = MustCreate("{\"functions\":" + list(kLimit, "\"") + "}");
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(kLimit, full->GetFunctionCount());

    TraceCapture trace(kMainTraceKey);
    EXPECT_EQ(nullptr,
              CWebPrintData::Create("Printer1", ("{\"functions\":" + list(kLimit + 1, "\"") + "}").c_str()));
    EXPECT_EQ(nullptr, CWebPrintData::Create(
                           "Printer1", ("{\"functions\":\"" + list(kLimit + 1, "\\\"") + "\"}").c_str()));
    EXPECT_EQ(2, trace.Count("too many functions : 10001 (at most 10000)"));
}

TEST_F(CWebPrintDataTest, IdAndModeMustBeIntegers)
{
    struct Row
    {
        const char* body;
        int requestId;
        bool modeSet;
        int mode;
    };
    const Row rows[] = {
        {"{\"id\":\"7\",\"mode\":\"2\"}", 0, false, -1}, {"{\"id\":7.0,\"mode\":2.0}", 0, false, -1},
        {"{\"id\":-5,\"mode\":3}", -5, true, 3},         {"{\"id\":4294967295,\"mode\":-1}", 0, true, -1},
        {"{\"f\":{\"id\":9,\"mode\":2}}", 9, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        auto job = MustCreate(row.body);
        ASSERT_NE(nullptr, job);
        EXPECT_EQ(row.requestId, job->GetRequestId());
        EXPECT_EQ(row.modeSet, job->IsModeSet());
        EXPECT_EQ(row.mode, job->GetMode());
    }
}

// Jobs posted back to back must not share an identifier, or one client would read another's result.
TEST_F(CWebPrintDataTest, ResponseIdsDifferForJobsMadeBackToBack)
{
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        auto job = MustCreate("{\"id\":1}");
        ASSERT_NE(nullptr, job);
        const std::string id = job->GetResponseId().GetBuffer();
        ASSERT_EQ(8u, id.size());
        for (char c : id) ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << id;
        EXPECT_TRUE(seen.insert(id).second) << id;
    }

    auto job = MustCreate("{}");
    ASSERT_NE(nullptr, job);
    const XStringA first = job->GetResponseId();
    job->RedrawResponseId();
    EXPECT_EQ(8, job->GetResponseId().GetLength());
    EXPECT_FALSE(first == job->GetResponseId());
}

}  // namespace
