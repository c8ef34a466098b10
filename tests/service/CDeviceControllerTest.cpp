#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "CDeviceController.h"
#include "CDeviceInfo.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "JobAnswer.h"
#include "ResultCode.h"
#include "Trace.h"
#include "TraceCapture.h"
#include "WaitUntil.h"

namespace {

constexpr unsigned kGenerousWait = 30000;
constexpr auto kGenerousTimeout = std::chrono::seconds(30);

// A controller whose printer is a script: each call returns the code in its first argument (success
// without one), "hold" waits until the test releases it, "block" waits until the controller is told to
// quit, "alert" reports a status error, and each connection attempt takes the next result of the connect
// script (success when empty); a slow failure waits, without the queue lock, until the test releases it.
// Every connect, call and disconnect is logged as an event.
class CScriptedController : public CDeviceController
{
public:
    CScriptedController(CRequestResultStore& store, IMessageSink& sink)
        : CDeviceController(store, sink), m_store(store)
    {}
    ~CScriptedController() override { StopWorker(); }

    using CDeviceController::SetBusy;

    enum ConnectResult { kOpens, kFails, kFailsSlowly };

    bool Connect() override
    {
        if (m_bConnected) return true;
        ConnectResult result = kOpens;
        {
            std::lock_guard<std::mutex> lockScript(m_mutexScript);
            if (!m_connectScript.empty()) {
                result = m_connectScript.front();
                m_connectScript.pop_front();
            }
        }
        if (result == kFailsSlowly) Hold();
        std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
        XStringA body;
        if (!m_strProbeId.IsEmpty()) m_codesAtConnect.push_back(m_store.Get(m_strProbeId, body));
        const bool ok = result == kOpens;
        Record(ok ? "open" : "open failed");
        m_bConnected = ok;
        return ok;
    }

    void Disconnect() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
        m_bConnected = false;
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lockScript(m_mutexScript);
            action = std::exchange(m_onDisconnect, nullptr);
        }
        if (action) action();
        Record("disconnect");
    }

    int CallOldAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                   const XStringA&, XStringA& readText) override
    {
        readText = "read back";
        return Call(function, deviceName, requestId);
    }

    int CallNewAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                   const XStringA&) override
    {
        return Call(function, deviceName, requestId);
    }

    void ScriptConnects(std::initializer_list<ConnectResult> results)
    {
        std::lock_guard<std::mutex> lock(m_mutexScript);
        m_connectScript.assign(results);
    }
    // Set while the worker is idle or held busy; it reads the probe after SetBusy(false) wakes it.
    void ProbeAtConnect(const XStringA& responseId) { m_strProbeId = responseId; }
    // Runs action inside the next Disconnect, before it is logged.
    void OnNextDisconnect(std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(m_mutexScript);
        m_onDisconnect = std::move(action);
    }
    std::vector<int> CodesAtConnect() const { return m_codesAtConnect; }

    bool WaitForEvents(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutexEvents);
        return m_condEvents.wait_for(lock, kGenerousTimeout, [&] { return m_events.size() >= count; });
    }
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutexEvents);
        return m_condEvents.wait_for(lock, kGenerousTimeout, [&] { return m_bHeld; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutexEvents);
        m_bReleased = true;
        m_condEvents.notify_all();
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutexEvents);
        return m_events;
    }
    int CallCount() const
    {
        int count = 0;
        for (const std::string& event : Events()) count += event.rfind("call", 0) == 0 ? 1 : 0;
        return count;
    }

private:
    int Call(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId)
    {
        Record("call " + std::to_string(requestId));
        if (function.strName == "alert") ShowMessage(deviceName, "Cover Open");
        if (function.strName == "hold") Hold();
        if (function.strName == "block") {
            {
                std::lock_guard<std::mutex> lock(m_mutexEvents);
                m_bHeld = true;
                m_condEvents.notify_all();
            }
            WaitForQuit(kGenerousWait);
        }
        int code = kResultSuccess;
        function.GetParamInt(0, code);
        return code;
    }

    // Tells WaitUntilHeld and waits for Release.
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutexEvents);
        m_bHeld = true;
        m_condEvents.notify_all();
        m_condEvents.wait(lock, [&] { return m_bReleased; });
    }

    void Record(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutexEvents);
        m_events.push_back(event);
        m_condEvents.notify_all();
    }

    CRequestResultStore& m_store;
    XStringA m_strProbeId;
    std::vector<int> m_codesAtConnect;

    std::mutex m_mutexScript;
    std::deque<ConnectResult> m_connectScript;
    std::function<void()> m_onDisconnect;

    mutable std::mutex m_mutexEvents;
    std::condition_variable m_condEvents;
    std::vector<std::string> m_events;
    bool m_bHeld = false;
    bool m_bReleased = false;
};

// The functions member of a job body: one call per code, named "r" unless a name is given.
std::string Calls(const std::vector<int>& codes)
{
    std::string text = "{";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) text += ',';
        text += "\"func" + std::to_string(i) + "\":{\"r\":[" + std::to_string(codes[i]) + "]}";
    }
    return text + "}";
}

std::string Call(const char* name)
{
    return std::string("{\"func0\":{\"") + name + "\":[]}}";
}

class CDeviceControllerTest : public ::testing::Test
{
protected:
    // Makes a job from a body, registers it in the store as the device manager does and queues it.
    XStringA Queue(int requestId, const std::string& functions, bool firstSet = false)
    {
        const std::string body = "{\"id\":" + std::to_string(requestId) + (firstSet ? ",\"mode\":0" : "") +
                                 ",\"functions\":" + functions + "}";
        std::unique_ptr<CWebPrintData> job = CWebPrintData::Create("Printer1", body.c_str());
        EXPECT_NE(nullptr, job) << body;
        if (!job) return XStringA();
        const XStringA responseId = job->GetResponseId();
        m_store.Register("Printer1", std::to_string(requestId).c_str(), responseId);
        m_controller->AddJob(std::move(job));
        return responseId;
    }

    int WaitForResult(const XStringA& responseId, XStringA& body)
    {
        return m_store.WaitForCompletion(responseId, kGenerousWait, body);
    }

    int Code(const XStringA& responseId)
    {
        XStringA body;
        return m_store.Get(responseId, body);
    }

    CRequestResultStore m_store;
    CTraceMessageSink m_sink;
    std::unique_ptr<CScriptedController> m_controller =
        std::make_unique<CScriptedController>(m_store, m_sink);
};

// Both sets report a job's last failing call; a failure followed by a print that went through stays a
// failure.
TEST_F(CDeviceControllerTest, JobCodeIsItsLastFailingCall)
{
    const struct
    {
        const char* name;
        bool firstSet;
        std::vector<int> codes;
        int expected;
    } cases[] = {
        {"second set without calls", false, {}, kResultSuccess},
        {"first set without calls", true, {}, kResultSuccess},
        {"first set keeps a failure followed by success", true, {3, 2}, kResultError},
        {"first set ending in a failure", true, {2, 2, 6}, kResultErrorJsonData},
        {"first set takes its last failure", true, {6, 3, 2}, kResultError},
        {"second set keeps a failure", false, {3, 2}, kResultError},
        {"second set takes its last failure", false, {3, 6, 2}, kResultErrorJsonData},
        {"second set, every call failing", false, {6, 3}, kResultError},
        {"first set, every call failing", true, {3, 6}, kResultErrorJsonData},
        {"code outside the table", false, {2, 42}, kResultError},
        {"first set, code outside the table", true, {-5}, kResultError},
    };
    int requestId = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++requestId;
        const int callsBefore = m_controller->CallCount();
        const XStringA responseId = Queue(requestId, Calls(c.codes), c.firstSet);
        XStringA body;
        ASSERT_EQ(c.expected, WaitForResult(responseId, body));
        EXPECT_STREQ(MakeResponseBody(c.expected, requestId, responseId).GetBuffer(), body.GetBuffer());
        // Every call is made, whatever the earlier ones returned.
        EXPECT_EQ(static_cast<int>(c.codes.size()), m_controller->CallCount() - callsBefore);
    }
}

TEST_F(CDeviceControllerTest, QueuedJobsRunInOrderOverOneConnection)
{
    // While busy the worker takes nothing, so all three jobs wait for the same run.
    m_controller->SetBusy(true);
    const XStringA first = Queue(1, Calls({2}));
    const XStringA second = Queue(2, Calls({2, 2}));
    const XStringA third = Queue(3, Calls({}));
    EXPECT_EQ(3, m_controller->GetJobCount());
    EXPECT_EQ(kResultReady, Code(first));

    m_controller->SetBusy(false);
    ASSERT_TRUE(m_controller->WaitForEvents(5));
    const std::vector<std::string> expected = {"open", "call 1", "call 2", "call 2", "disconnect"};
    EXPECT_EQ(expected, m_controller->Events());
    for (const XStringA& id : {first, second, third}) EXPECT_EQ(kResultSuccess, Code(id));
    EXPECT_EQ(0, m_controller->GetJobCount());
}

TEST_F(CDeviceControllerTest, FailedConnectAnswersErrorAndTheNextJobConnectsAgain)
{
    m_controller->ScriptConnects({CScriptedController::kFails});
    m_controller->SetBusy(true);
    const XStringA failing = Queue(1, Calls({2}));
    const XStringA next = Queue(2, Calls({2}));
    m_controller->ProbeAtConnect(failing);
    m_controller->SetBusy(false);

    XStringA body;
    ASSERT_EQ(kResultError, WaitForResult(failing, body));
    EXPECT_STREQ(MakeResponseBody(kResultError, 1, failing).GetBuffer(), body.GetBuffer());
    ASSERT_EQ(kResultSuccess, WaitForResult(next, body));
    ASSERT_TRUE(m_controller->WaitForEvents(5));
    EXPECT_EQ((std::vector<std::string>{"open failed", "disconnect", "open", "call 2", "disconnect"}),
              m_controller->Events());
    // The failing job was marked in progress before its connection attempt.
    EXPECT_EQ(kResultProgress, m_controller->CodesAtConnect().at(0));
}

TEST_F(CDeviceControllerTest, JobQueuedDuringAFailingConnectIsRun)
{
    // The job arrives, and its wake-up is given, while the connection attempt of the job before is under
    // way; nothing else is queued afterwards.
    m_controller->ScriptConnects({CScriptedController::kFailsSlowly});
    const XStringA failing = Queue(1, Calls({2}));
    ASSERT_TRUE(m_controller->WaitUntilHeld());
    const XStringA queuedMeanwhile = Queue(2, Calls({2}));
    m_controller->Release();

    XStringA body;
    EXPECT_EQ(kResultError, WaitForResult(failing, body));
    EXPECT_EQ(kResultSuccess, WaitForResult(queuedMeanwhile, body));
}

TEST_F(CDeviceControllerTest, JobsWaitingOrInHandCountAsDuplicates)
{
    const XStringA running = Queue(7, Call("hold"));
    ASSERT_TRUE(m_controller->WaitUntilHeld());
    XStringA first;
    EXPECT_TRUE(m_controller->IsDuplicated(7, &first));
    EXPECT_EQ(running, first);

    const XStringA waiting = Queue(8, Calls({2}));
    EXPECT_TRUE(m_controller->IsDuplicated(8, &first));
    EXPECT_EQ(waiting, first);
    EXPECT_FALSE(m_controller->IsDuplicated(9));

    m_controller->Release();
    XStringA body;
    EXPECT_EQ(kResultSuccess, WaitForResult(running, body));
    EXPECT_EQ(kResultSuccess, WaitForResult(waiting, body));
    // Without a window a finished job is forgotten.
    EXPECT_TRUE(
        WaitUntil([&] { return !m_controller->IsDuplicated(7) && !m_controller->IsDuplicated(8); }, 30000));
}

// Within the window finished jobs count, the newest kMaxFinishedIds of them; a window set to 0 forgets them.
TEST_F(CDeviceControllerTest, FinishedJobsCountWithinTheWindowUpToABound)
{
    m_controller->SetFinishedIdWindow(std::chrono::seconds(600));
    const int nJobs = static_cast<int>(CDeviceController::kMaxFinishedIds) + 1;
    XStringA last;
    for (int i = 0; i < nJobs; ++i) last = Queue(1000 + i, Calls({2}));
    XStringA body;
    ASSERT_EQ(kResultSuccess, WaitForResult(last, body));
    XStringA first;
    EXPECT_TRUE(WaitUntil([&] { return m_controller->IsDuplicated(1000 + nJobs - 1, &first); }, 30000));
    EXPECT_EQ(last, first);
    EXPECT_TRUE(m_controller->IsDuplicated(1001));
    EXPECT_FALSE(m_controller->IsDuplicated(1000));

    m_controller->SetFinishedIdWindow(std::chrono::seconds(0));
    EXPECT_FALSE(m_controller->IsDuplicated(1001));
}

TEST_F(CDeviceControllerTest, JobQueuedWhileTheWorkerGoesToSleepIsRun)
{
    // Each result is awaited and the next job queued at once, while the worker disconnects and goes
    // to sleep; a lost wake leaves a job at "ready" and the wait runs out.
    XStringA body;
    for (int i = 1; i <= 2000; ++i) {
        const XStringA responseId = Queue(i, Calls({2}));
        ASSERT_EQ(kResultSuccess, WaitForResult(responseId, body)) << "job " << i;
    }
}

TEST_F(CDeviceControllerTest, JobQueuedByTheClosingDisconnectIsRun)
{
    // The same moment made certain: the job arrives inside the disconnect that ends a run, after the
    // worker found the queue empty.
    XStringA late;
    m_controller->OnNextDisconnect([&] { late = Queue(2, Calls({2})); });
    const XStringA first = Queue(1, Calls({2}));
    XStringA body;
    ASSERT_EQ(kResultSuccess, WaitForResult(first, body));
    ASSERT_TRUE(m_controller->WaitForEvents(3));
    EXPECT_EQ(kResultSuccess, WaitForResult(late, body));
    ASSERT_TRUE(m_controller->WaitForEvents(6));
    EXPECT_EQ((std::vector<std::string>{"open", "call 1", "disconnect", "open", "call 2", "disconnect"}),
              m_controller->Events());
}

TEST_F(CDeviceControllerTest, DestroyedWhileRunningFinishesTheJobAndAnswersTheQueue)
{
    const XStringA running = Queue(1, Call("block"));
    ASSERT_TRUE(m_controller->WaitUntilHeld());
    std::vector<XStringA> queued;
    for (int i = 2; i <= 1001; ++i) queued.push_back(Queue(i, Calls({2})));

    m_controller.reset();

    XStringA body;
    EXPECT_EQ(kResultSuccess, m_store.Get(running, body));
    int requestId = 2;
    for (const XStringA& responseId : queued) {
        ASSERT_EQ(kResultError, m_store.Get(responseId, body)) << requestId;
        const JobFailure stopped = JobFailure::Cancelled(JobFailure::kServerStopped);
        ASSERT_STREQ(MakeResponseBody(kResultError, requestId, responseId, stopped).GetBuffer(),
                     body.GetBuffer());
        ++requestId;
    }
    EXPECT_EQ(1001, m_store.GetCount());
}

TEST_F(CDeviceControllerTest, TracesEachJobAndHandsStatusErrorsToTheSink)
{
    TraceCapture capture(kMainTraceKey, 1, "controller");
    const XStringA responseId = Queue(5, Call("alert"));
    XStringA body;
    ASSERT_EQ(kResultSuccess, WaitForResult(responseId, body));

    const std::string traces = capture.Text();
    const std::string id = responseId.GetBuffer();
    for (const std::string& line :
         {"+(nRequestId=5, strResponseId=" + id + ")", "-(nRequestId=5, strResponseId=" + id + ")",
          std::string("Printer1 : Cover Open")}) {
        EXPECT_NE(std::string::npos, traces.find(line)) << line << "\n" << traces;
    }
}

TEST_F(CDeviceControllerTest, DeviceInfoNamesTheWorker)
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse("Shelf|7|LabelDesk 200|16|/dev/usb/lp0");
    ASSERT_NE(nullptr, info);
    m_controller->SetDeviceInfo(*info);
    EXPECT_STREQ("Shelf", m_controller->GetLogicalName().GetBuffer());
    EXPECT_STREQ("Shelf", m_controller->GetName().GetBuffer());
    EXPECT_EQ(kDeviceMobileLabelPrinter, m_controller->GetDeviceType());
    EXPECT_EQ(16, m_controller->GetPortType());
    EXPECT_STREQ("/dev/usb/lp0", m_controller->GetPortName().GetBuffer());
}

}  // namespace

// A client's cancel: a queued job is dropped and answered "cancelled" with nothing printed; the run in
// hand ends before its next row, its failure naming that row; a job without rows in hand is sent whole;
// a job the controller does not hold is not its to cancel.
TEST_F(CDeviceControllerTest, CancelDropsAQueuedJobAndStopsARunBeforeItsNextRow)
{
    std::unique_ptr<CWebPrintData> run =
        CWebPrintData::Create("Printer1", R"({"id":1,"functions":{"func0":{"hold":[]}},"rows":[{},{},{}]})");
    ASSERT_NE(nullptr, run);
    const XStringA runId = run->GetResponseId();
    m_store.Register("Printer1", "1", runId);
    m_controller->AddJob(std::move(run));
    ASSERT_TRUE(m_controller->WaitUntilHeld());
    const XStringA queued = Queue(2, Calls({2}));

    EXPECT_EQ(CDeviceController::CancelOutcome::kDropped, m_controller->CancelJob(queued));
    XStringA body;
    EXPECT_EQ(kResultCancelled, m_store.Get(queued, body));
    EXPECT_STREQ(MakeResponseBody(kResultCancelled, 2, queued, JobFailure::CancelledByClient(-1)).GetBuffer(),
                 body.GetBuffer());
    EXPECT_EQ(CDeviceController::CancelOutcome::kNotHere, m_controller->CancelJob(queued));
    EXPECT_EQ(CDeviceController::CancelOutcome::kStopping, m_controller->CancelJob(runId));
    CRequestResultStore::Progress progress;
    ASSERT_TRUE(m_store.GetProgress(runId, progress));
    EXPECT_EQ(3, progress.nTotal);

    m_controller->Release();
    EXPECT_EQ(kResultCancelled, WaitForResult(runId, body));
    EXPECT_NE(std::string::npos,
              std::string(body.GetBuffer()).find(R"("row":1,"code":10,"kind":"cancelled")"))
        << body.GetBuffer();
    EXPECT_EQ(1, m_controller->CallCount());

    const XStringA whole = Queue(3, Call("block"));
    ASSERT_TRUE(WaitUntil([&] { return Code(whole) == kResultProgress; }, 30000));
    EXPECT_EQ(CDeviceController::CancelOutcome::kCannotStop, m_controller->CancelJob(whole));
    m_controller.reset();
    EXPECT_EQ(kResultSuccess, m_store.Get(whole, body));
}
