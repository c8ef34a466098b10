/*
 * Drives CDeviceManager through its public calls and checks the answers a client gets, the results
 * left in the store and the list of devices. Jobs go in through Post, run on gate controllers that
 * a test can hold and release, and end in the result store, where WaitForFinal picks up their
 * code. Holding the gate fixes the state of the printer, busy or connecting, before the next job
 * is posted, so the tests do not depend on timing. The last two tests need no manager and check
 * the functions that build the answer texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "CDeviceManager.h"
#include "COstraServerConfig.h"
#include "CRequestResultStore.h"
#include "CResponseIdGenerator.h"
#include "CTraceMessageSink.h"
#include "CZPNJson.h"
#include "GateController.h"
#include "JobAnswer.h"
#include "ProgramLocation.h"
#include "ResultCode.h"
#include "TempFolder.h"
#include "TraceCapture.h"

namespace {

// Upper bound for a job to reach its final result. A passing test goes on as soon as the result is
// there, so a large value costs time only when something hangs.
constexpr unsigned kGenerousWait = 30000;
const char* const kJob = R"({"id":7,"functions":{"func0":{"printBuffer":[]}}})";
// The hold function keeps the job at the factory's gate until a test opens it. It shares id 7 with
// kJob, so the two also count as the same request where duplicates are checked.
const char* const kHeldJob = R"({"id":7,"functions":{"func0":{"hold":[]}}})";

struct Answer
{
    int requestId = -1;
    std::string responseId;
    std::string result;
    std::string firstResponseId;
};

// A text that does not parse is recorded as a failure, but the fields are still read and the test
// goes on. A name the answer lacks has to read as empty text: the window test compares
// firstResponseId with "" for accepted jobs.
Answer ReadAnswer(const XStringA& text)
{
    Answer answer;
    CZPNJson document;
    EXPECT_TRUE(document.Parse(text.GetBuffer())) << text.GetBuffer();
    document.GetInt("RequestID", answer.requestId);
    answer.responseId = document.GetString("ResponseID").GetBuffer();
    answer.result = document.GetString("Result").GetBuffer();
    answer.firstResponseId = document.GetString("FirstResponseID").GetBuffer();
    return answer;
}

// A manager with the gate controllers, and a configuration read from a temporary home folder.
class CDeviceManagerTest : public ::testing::Test
{
protected:
    // The home folder comes first, since Load has to find the tessaro.ini that LoadConfig writes
    // there. The factory has to be set before any AddDevice, which returns false without one.
    void SetUp() override
    {
        SetProgramHome(m_home.Path().c_str());
        m_manager.SetControllerFactory(&m_factory);
    }
    // Runs before the fixture's members are destroyed, so no later test is left with the path of
    // this fixture's folder.
    void TearDown() override { SetProgramHome(""); }

    // A failed ASSERT_TRUE leaves only this helper, not the test that called it. Tests either load
    // before they add a device or call ApplySettings afterwards.
    void LoadConfig(const std::string& text)
    {
        m_home.Write("tessaro.ini", text);
        ASSERT_TRUE(m_config.Load());
    }
    // Refused jobs are expected to come back with 200 as well: the outcome is told by the Result
    // word in the body, not by the status.
    Answer Post(const char* body, const char* name = "Printer1")
    {
        XStringA text;
        EXPECT_EQ(200, m_manager.AddRequest(body, name, false, text));
        return ReadAnswer(text);
    }
    // Gives back the final result code and drops the body. The entry stays in the store, so a test
    // can still read the stored answer with Get.
    int WaitForFinal(const std::string& responseId)
    {
        XStringA body;
        return m_store.WaitForCompletion(responseId.c_str(), kGenerousWait, body);
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // manager goes while the store, the configuration and the factory it was given still exist.
    TempFolder m_home;
    COstraServerConfig m_config;
    CRequestResultStore m_store;
    CTraceMessageSink m_sink;
    CGateControllerFactory m_factory{m_store, m_sink};
    CDeviceManager m_manager{m_store, &m_config};
};

TEST_F(CDeviceManagerTest, RefusalsComeInTheirFixedOrder)
{
    LoadConfig("[Tessaro]\r\nCheckDupReq=1\r\n");
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    ASSERT_TRUE(m_manager.AddDevice("Retired|1|X|2|127.0.0.1:9101"));
    // A device of type 5 cannot be added directly, as only label printers get a controller. It is
    // added as type 1 and then changed, which leaves a listed device whose jobs are refused.
    ASSERT_TRUE(m_manager.UpdateDevice("Retired|5|X|2|127.0.0.1:9101"));

    struct Row
    {
        const char* label;
        const char* name;
        const char* body;
        int requestId;
        const char* result;
    };
    // Some rows carry two faults to show which check comes first. Mode 3 sent to the unknown
    // Nobody is answered "invalid json data", not "not found match device", so the body is judged
    // before the name is looked up. The request id is echoed even in a refusal once the body is a
    // JSON object; otherwise it is 0.
    const Row rows[] = {
        {"plain text", "Printer1", "print this", 0, "invalid json data"},
        {"JSON array", "Printer1", "[1,2]", 0, "invalid json data"},
        {"mode 3 before the device", "Nobody", R"({"id":4,"mode":3})", 4, "invalid json data"},
        {"functions as an array, before the device", "Nobody", R"({"id":9,"functions":[{"printBuffer":[]}]})",
         9, "invalid json data"},
        {"unknown printer", "Nobody", R"({"id":5})", 5, "not found match device"},
        {"other letter case", "printer1", R"({"id":5})", 5, "not found match device"},
        {"device type 5", "Retired", R"({"id":6})", 6, "not found match device"},
        {"accepted", "Printer1", R"({"id":8})", 8, "ready"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Answer answer = Post(row.body, row.name);
        EXPECT_EQ(row.requestId, answer.requestId);
        EXPECT_EQ(row.result, answer.result);
        // Every answer carries an identifier of eight letters; only an accepted job has an entry.
        EXPECT_EQ(8u, answer.responseId.size());
        EXPECT_EQ(row.result == std::string("ready"), m_store.Exists(answer.responseId.c_str()));
    }
    // Eight posts leave one entry, so no refusal has stored anything under some other identifier
    // either.
    EXPECT_EQ(1, m_store.GetCount());
}

TEST_F(CDeviceManagerTest, RefusedBodyIsTracedOnlyInPart)
{
    // A client could otherwise grow the trace by the whole of every body it sends.
    TraceCapture capture(kMainTraceKey, 1, "manager");
    // 9 characters and 1048576 more make a body of 1048585 bytes, far above what the trace may
    // take.
    const std::string body = "not json " + std::string(1 << 20, 'x');
    EXPECT_EQ("invalid json data", Post(body.c_str()).result);
    const std::string traced = capture.Text();
    const std::string expected = "Invalid JSON Data\n" + body.substr(0, kMaxTracedBody) + "… " +
                                 std::to_string(body.size() - kMaxTracedBody) + " bytes more\r\n";
    EXPECT_NE(std::string::npos, traced.find(expected));
    // The fixed words and the prefix of the trace fit under this bound, but a second copy of the
    // shortened body would already break it.
    EXPECT_LT(traced.size(), 2u * kMaxTracedBody);
}

TEST_F(CDeviceManagerTest, AcceptedJobRunsAndStoresItsAnswer)
{
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    // The first function is the one that fails. The second does not turn the result back into
    // success: the job has one result, and it is "error".
    const Answer ready = Post(R"({"id":12,"functions":{"func0":{"fail":["3"]},"func1":{"ok":[]}}})");
    ASSERT_EQ("ready", ready.result);
    EXPECT_EQ(12, ready.requestId);

    ASSERT_EQ(kResultError, WaitForFinal(ready.responseId));
    XStringA body;
    m_store.Get(ready.responseId.c_str(), body);
    const Answer final = ReadAnswer(body);
    EXPECT_EQ(12, final.requestId);
    // The stored answer repeats the identifier given with "ready", which is how a client matches
    // the two.
    EXPECT_EQ(ready.responseId, final.responseId);
    EXPECT_EQ("error", final.result);
}

TEST_F(CDeviceManagerTest, AJobQueuedOrBeingPrintedIsADuplicateNamingTheFirst)
{
    LoadConfig("[Tessaro]\r\nCheckDupReq=1\r\n");
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));

    // A double click: the first job is being printed when the second comes.
    const Answer first = Post(kHeldJob);
    // Without this wait the first job might still be in the queue, and the case of a job being
    // printed would not be tested.
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));
    const Answer second = Post(kHeldJob);
    EXPECT_EQ("duplicated", second.result);
    EXPECT_EQ(first.responseId, second.firstResponseId);
    // Another id waits in the queue: the same id again is refused and named, another is not.
    const Answer other = Post(R"({"id":8})");
    EXPECT_EQ("ready", other.result);
    const Answer again = Post(R"({"id":8})");
    EXPECT_EQ("duplicated", again.result);
    EXPECT_EQ(other.responseId, again.firstResponseId);

    m_factory.m_gate.Open();
    EXPECT_EQ(kResultSuccess, WaitForFinal(first.responseId));
    EXPECT_EQ(kResultSuccess, WaitForFinal(other.responseId));
}

// With DupReqWindow a job that has finished still counts, after a reload too; without, or without the
// check, the same id prints again.
TEST_F(CDeviceManagerTest, AFinishedJobIsADuplicateWithinTheWindow)
{
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    // Opened before any job is posted, so that nothing is held and each first job can finish.
    m_factory.m_gate.Open();
    struct Row
    {
        const char* ini;
        const char* job;
        const char* result;
    };
    // Each row has its own id. With a shared one, a job finished in an earlier row could make the
    // first post of a later row a duplicate.
    const Row rows[] = {
        {"CheckDupReq=1\r\n", R"({"id":31})", "ready"},
        {"CheckDupReq=1\r\nDupReqWindow=600\r\n", R"({"id":32})", "duplicated"},
        {"CheckDupReq=0\r\nDupReqWindow=600\r\n", R"({"id":33})", "ready"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ini);
        LoadConfig(std::string("[Tessaro]\r\n") + row.ini);
        // The device was added before this configuration was read, so the new settings have to be
        // passed on to it.
        m_manager.ApplySettings();
        const Answer first = Post(row.job);
        // The second post must come after the final result; otherwise it would meet a queued or
        // printing job, which is a duplicate even without a window.
        ASSERT_EQ(kResultSuccess, WaitForFinal(first.responseId));
        const Answer second = Post(row.job);
        EXPECT_EQ(row.result, second.result);
        EXPECT_EQ(second.result == "duplicated" ? first.responseId : "", second.firstResponseId);
        // An accepted second job is waited for, so that it does not run on into the next row and
        // its new settings.
        if (second.result == "ready") EXPECT_EQ(kResultSuccess, WaitForFinal(second.responseId));
    }
}

TEST_F(CDeviceManagerTest, WithoutTheCheckIdenticalJobsAllRun)
{
    LoadConfig("[Tessaro]\r\nCheckDupReq=0\r\n");
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    // The held job keeps the printer busy, so the next two stand in the queue together. All three
    // have id 7 and would be duplicates if the check were on.
    const Answer held = Post(kHeldJob);
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));
    const Answer a = Post(kJob);
    const Answer b = Post(kJob);
    ASSERT_EQ("ready", a.result);
    ASSERT_EQ("ready", b.result);
    m_factory.m_gate.Open();
    for (const Answer* answer : {&held, &a, &b}) EXPECT_EQ(kResultSuccess, WaitForFinal(answer->responseId));
}

TEST_F(CDeviceManagerTest, QueuingAJobDoesNotWaitForAPrinterBeingConnected)
{
    // Moves the hold from the job to the connect, so a plain kJob is enough to stop the printer
    // there. It is set before the device is added, so the first connect is already held.
    m_factory.m_bHoldConnect = true;
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    const Answer first = Post(kJob);
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));

    // The printer is being connected, its job lock held: the next job is still answered at once (a
    // job that waited for the connect would hold every client of the server with it).
    const Answer second = Post(kJob);
    EXPECT_EQ("ready", second.result);
    // Shows that the answer came while the gate was still holding. Had the hold run out by itself,
    // a Post that waited for the connect could have passed as well.
    EXPECT_FALSE(m_factory.m_gate.TimedOut());

    m_factory.m_gate.Open();
    EXPECT_EQ(kResultSuccess, WaitForFinal(first.responseId));
    EXPECT_EQ(kResultSuccess, WaitForFinal(second.responseId));
}

// Jobs that wait for a busy printer hold their bodies: beyond the queue's limit the next job is refused
// with "error" and never stored, and once the printer has worked through the queue jobs are taken again.
TEST_F(CDeviceManagerTest, JobsBeyondTheQueueLimitAreRefused)
{
    m_factory.m_bHoldConnect = true;
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    const Answer first = Post(kJob);
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));

    // Set once the first job has reached the printer. The big body has 60050 bytes, so one fits
    // under 100000, while two come to 120100 and the second is refused.
    m_manager.FindByName("Printer1")->SetQueueLimit(100000);
    const std::string big =
        R"({"id":8,"functions":{"f":{"directDrawText":[")" + std::string(60000, 'A') + R"("]}}})";
    const Answer queued = Post(big.c_str());
    EXPECT_EQ("ready", queued.result);
    const Answer refused = Post(big.c_str());
    EXPECT_EQ("error", refused.result);
    EXPECT_EQ(8, refused.requestId);
    EXPECT_FALSE(m_store.Exists(refused.responseId.c_str()));

    m_factory.m_gate.Open();
    EXPECT_EQ(kResultSuccess, WaitForFinal(first.responseId));
    EXPECT_EQ(kResultSuccess, WaitForFinal(queued.responseId));
    // The same body is taken again after both jobs have finished, so finished jobs have to give
    // their share of the limit back.
    EXPECT_EQ("ready", Post(big.c_str()).result);
}

TEST_F(CDeviceManagerTest, IdentifierStillInTheStoreIsDrawnAgain)
{
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    // The next identifier the job will draw is already taken by an unfetched result.
    CResponseIdGenerator predictor(4711);
    const XStringA taken = predictor.Next();
    m_store.Register("Printer1", "99", taken);
    ASSERT_TRUE(m_store.Update(taken, kResultSuccess, "the other job's answer"));
    // Has to stand directly before the post: any other draw from the shared generator in between
    // would shift the sequence away from the prediction.
    CResponseIdGenerator::Shared().Reseed(4711);

    const Answer answer = Post(kJob);
    ASSERT_EQ("ready", answer.result);
    EXPECT_NE(taken.GetBuffer(), answer.responseId);
    // The first draw meets the taken identifier and is dropped, so the job gets the second, which
    // is what the predictor draws next.
    EXPECT_EQ(predictor.Next().GetBuffer(), answer.responseId);
    XStringA body;
    // The unfetched result must keep both its code and its text. Registering the new job under the
    // same identifier would have lost them.
    EXPECT_EQ(kResultSuccess, m_store.Get(taken, body));
    EXPECT_STREQ("the other job's answer", body.GetBuffer());
    EXPECT_EQ(kResultSuccess, WaitForFinal(answer.responseId));
}

TEST_F(CDeviceManagerTest, DevicesAreAddedRoutedUpdatedAndRemovedByName)
{
    // Only label printers, fixed and mobile, get a controller.
    EXPECT_FALSE(m_manager.AddDevice("Printer1|2|X|2|127.0.0.1:9100"));
    EXPECT_FALSE(m_manager.AddDevice("Printer1|1|X|2"));
    EXPECT_FALSE(m_manager.AddDevice("Printer1||X|2|COM3"));
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|first:9100"));
    ASSERT_TRUE(m_manager.AddDevice("Mobile|7|Y|32|COM3"));
    // A name already in use is no reason for a refusal, so this adds a third device.
    ASSERT_TRUE(m_manager.AddDevice("Printer1|1|X|2|second:9100"));
    EXPECT_EQ(3, m_manager.GetDeviceCount());

    // Two printers of one name: the first one added is the one found.
    EXPECT_EQ("first:9100", std::string(m_manager.FindByName("Printer1")->GetPortName().GetBuffer()));
    EXPECT_EQ(7, m_manager.GetDeviceType("Mobile"));
    // An unknown name gives type 0, so 0 cannot be told apart from a device whose type was read as
    // 0.
    EXPECT_EQ(0, m_manager.GetDeviceType("Nobody"));
    EXPECT_EQ(nullptr, m_manager.FindByName("Nobody"));

    EXPECT_TRUE(m_manager.UpdateDevice("Mobile|7|Y|32|COM4"));
    EXPECT_FALSE(m_manager.UpdateDevice("Nobody|1|X|2|a:1"));
    EXPECT_FALSE(m_manager.UpdateDevice("Mobile|7|Y|32"));
    // The port comes from the one good update; the four-piece text after it was refused and
    // changed nothing.
    EXPECT_EQ("COM4", std::string(m_manager.FindByName("Mobile")->GetPortName().GetBuffer()));

    // Removes one device, not all of that name: the first Printer1 goes, the second is then the
    // one found, and the count falls from 3 to 2.
    EXPECT_TRUE(m_manager.RemoveDevice("Printer1"));
    EXPECT_EQ("second:9100", std::string(m_manager.FindByName("Printer1")->GetPortName().GetBuffer()));
    EXPECT_FALSE(m_manager.RemoveDevice("Nobody"));
    EXPECT_TRUE(m_manager.IsExists("Mobile"));
    EXPECT_EQ(2, m_manager.GetDeviceCount());
}

TEST_F(CDeviceManagerTest, DeviceTableListsPrintersInTheOrderAdded)
{
    const std::string head =
        "<table border=\"1\">\n  <thead>\n    <tr>\n      <th>LogicalName</th>\n"
        "      <th>Printer Name</th>\n      <th>Port</th>\n    </tr>\n  </thead>\n\n"
        "  <tbody>\n";
    const std::string tail = "</tbody>\n</table>\n";
    // With no devices the table still has its head and an empty body.
    EXPECT_EQ(head + tail, m_manager.MakeDeviceTable().GetBuffer());

    // Zeta is added before Alpha, so a table sorted by name would fail. The Printer Name column
    // shows the third piece of the definition, and the type is not shown.
    ASSERT_TRUE(m_manager.AddDevice("Zeta|1|X|2|127.0.0.1:9100"));
    ASSERT_TRUE(m_manager.AddDevice("Alpha|7|Y|32|COM3"));
    EXPECT_EQ(
        head +
            "    <tr>\n      <td>Zeta</td>\n      <td>X</td>\n      <td>127.0.0.1:9100</td>\n    </tr>\n"
            "    <tr>\n      <td>Alpha</td>\n      <td>Y</td>\n      <td>COM3</td>\n    </tr>\n" +
            tail,
        m_manager.MakeDeviceTable().GetBuffer());
}

TEST_F(CDeviceManagerTest, TestPrintUsesATemporaryController)
{
    EXPECT_TRUE(m_manager.TestPrint("Trial|1|X|2|127.0.0.1:9100"));
    EXPECT_FALSE(m_manager.TestPrint("Trial|2|X|2|127.0.0.1:9100"));
    EXPECT_FALSE(m_manager.TestPrint("Trial|1|X|2"));
    // The two refused definitions printed no sample, and the next check shows that the accepted
    // one left no device behind.
    EXPECT_EQ(1, m_factory.m_nSamples);
    EXPECT_EQ(0, m_manager.GetDeviceCount());

    // Without a factory no controller can be made.
    CDeviceManager bare(m_store);
    EXPECT_FALSE(bare.AddDevice("Printer1|1|X|2|127.0.0.1:9100"));
    EXPECT_FALSE(bare.TestPrint("Printer1|1|X|2|127.0.0.1:9100"));
}

TEST(CDeviceManagerAnswers, ShortAnswerCarriesTheWordOfEveryCode)
{
    // The position in this list is the result code, and the loop runs up to kResultCodeCount. A
    // new code needs its word here at the same place, or the loop reads past the end.
    const char* const words[] = {"ready",           "progress",
                                 "success",         "error",
                                 "duplicated",      "not found match device",
                                 "error json data", "invalid json data",
                                 "timeout",         "not Supported MSR",
                                 "cancelled"};
    for (int code = 0; code < kResultCodeCount; ++code) {
        SCOPED_TRACE(code);
        const std::string expected = std::string("{\"RequestID\":0,\"Result\":\"") + words[code] + "\"}";
        EXPECT_EQ(expected, MakeShortResponse(code).GetBuffer());
    }
    // A code nobody should produce still gives a word a client can read.
    EXPECT_STREQ("{\"RequestID\":0,\"Result\":\"error\"}", MakeShortResponse(kResultCodeCount).GetBuffer());
    EXPECT_STREQ("{\"RequestID\":0,\"Result\":\"error\"}", MakeShortResponse(-1).GetBuffer());
}

TEST(CDeviceManagerAnswers, FullAnswerInsertsIdentifiersAsTheyStand)
{
    EXPECT_STREQ("{\"RequestID\":7,\"ResponseID\":\"AbCdEfGh\",\"Result\":\"error\"}",
                 MakeResponseBody(kResultError, 7, "AbCdEfGh").GetBuffer());
    // The quote inside the identifier comes out without a backslash, so whoever calls this has to
    // pass identifiers that need no escaping. A negative request id is written as it is.
    EXPECT_STREQ("{\"RequestID\":-3,\"ResponseID\":\"Ab\"Cd\",\"Result\":\"ready\"}",
                 MakeResponseBody(kResultReady, -3, "Ab\"Cd").GetBuffer());
}

}  // namespace
