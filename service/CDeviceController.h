// The worker of one configured printer: a first-in first-out queue of accepted print jobs and one
// thread that takes them out one at a time, connects the printer, has every call executed through the
// virtual operations and stores the job's final answer in the result store.
//
// Design. The queue owns the jobs; the worker destroys each one after its result is stored. Jobs run in
// the order of AddJob, one at a time, and are reported only through the result store: "progress" when
// taken, then the final code with the full JSON answer. A failed connection answers the job in hand with
// "error" and the worker goes on with the next queued job, which makes its own connection attempt: a
// queued job never waits for a later AddJob. The worker sleeps (XThread suspension, asked for under
// m_mutexQueue) whenever it has nothing to take, and AddJob wakes it under the same lock, so no
// wake is lost and nothing polls. Jobs dropped without being run (ClearJobs, destruction) are answered
// "error", with a failure of kind "cancelled" saying why, so that nobody waits for them forever.
// A client's cancel (CancelJob) drops a queued job, answered "cancelled", or has the run in hand stop
// before its next row; between rows the printer's status is asked, and the labels it confirmed go to the
// result store for a look at the job's progress.
//
// Threads. AddJob, PopJob, HasRoomFor, IsDuplicated, ClearJobs, SetDeviceInfo and the getters are safe from
// any thread; Connect, Disconnect, CallOldAPI and CallNewAPI run on the controller thread, PrintSample on the
// caller's. The worker makes no virtual call before the first AddJob, so a subclass is complete before it is
// used; a subclass that overrides the operations calls StopWorker first in its destructor.
//
// Locks: m_hJobLock (re-entrant; a subclass holds it across a whole connect or disconnect) is taken
// before m_mutexQueue and the result store's lock. The queue has a lock of its own, held only for a look
// at the queue, so that queuing a job (on the HTTP server's thread) never waits for a printer that is
// being connected. m_mutexQueue and m_mutexSettings are leaves.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "ApiFunctionInfo.h"
#include "CFileFolders.h"
#include "CWebPrintData.h"
#include "JobFailure.h"
#include "JobWarning.h"
#include "XStringA.h"
#include "XThread.h"

class CDeviceInfo;
class CRequestResultStore;
class IMessageSink;
class IPrinterStateSink;

class CDeviceController : public XThread
{
public:
    // A job's answer names at most this many warnings, the first ones: a long job of bad texts still
    // gets an answer (and a preview header) of a sane size.
    static constexpr std::size_t kMaxJobWarnings = 100;
    // Milliseconds the worker waits between two runs when it is not asleep.
    static constexpr unsigned kWaitInterval = 10;

    // Starts the worker at once; it finds the queue empty and goes to sleep.
    // REQUIRES: resultStore and messageSink outlive the controller.
    CDeviceController(CRequestResultStore& resultStore, IMessageSink& messageSink);
    // Stops the worker (a job whose execution has begun is finished first), then answers every job
    // still queued with "error" and destroys it.
    ~CDeviceController() override;

    // Prints a built-in sample label on the caller's thread; the base has none and returns false.
    virtual bool PrintSample();
    // True when the printer is connected, also when it already was. The base cannot connect.
    virtual bool Connect();
    // Closes the printer's connection; the base has none.
    virtual void Disconnect();
    // At the end of a run, when the connection is to stay open for the next one: true when it does (the
    // next run's Connect then checks the printer anew); the base has none to keep.
    virtual bool KeepConnection();
    // One call of a job of the first API set; readText receives what the call read back. A code of the
    // result table; the base answers "success".
    virtual int CallOldAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                           const XStringA& responseId, XStringA& readText);
    // One call of a job of the second API set. A code of the result table.
    virtual int CallNewAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                           const XStringA& responseId);
    // After the last call of a job whose printer was connected: makes sure that what the job sent has
    // reached the printer and returns the code the job ends with. When it has not, the job ends "error" and
    // failure says why. The base returns code as it is.
    virtual int FinishJob(const CWebPrintData& job, int code, JobFailure& failure);

    // Why the last call that did not succeed, or the last Connect that failed, did so, and forgets it;
    // the base knows nothing (an empty failure). Controller thread.
    virtual JobFailure TakeFailure();
    // How many characters of the call's arguments the system code page lacked and that went to the
    // printer as "?". The base counts every argument.
    virtual int CountLostCharacters(const ApiFunctionInfo& function, bool bOldSet) const;

    // Copies the logical name, device type, port type and port name and names the thread after the
    // printer. May be called while jobs run.
    void SetDeviceInfo(const CDeviceInfo& info);
    XStringA GetLogicalName() const;
    int GetDeviceType() const;
    int GetPortType() const;
    XStringA GetPortName() const;
    // The model name the definition gives ("Physical").
    XStringA GetPhysical() const;
    // What the last job found: "unknown" before any, "online" when the printer was connected (its last
    // status text "No Error" or the error it reported), "offline" when it could not be reached (the text
    // says why); "busy" while a job or a sample print runs.
    void GetPrinterState(XStringA& state, XStringA& lastStatus) const;

    // Who is told of each change of the printer's state and of each job's start and end; none by
    // default. REQUIRES: sink outlives the controller. Any thread.
    void SetStateSink(IPrinterStateSink* sink) { m_pStateSink = sink; }
    // Asks an idle printer for its status, as a job's connect does, and notes what it answered; a
    // printer that a job or a sample print uses, or for which jobs wait, is left alone (its state comes
    // with the job). The base has no printer to ask. The poller's thread.
    virtual void PollStatus();

    // With false the calls that read files of this computer are refused; on by default. Any thread.
    void SetAllowFileCalls(bool allow) { m_bAllowFileCalls = allow; }
    bool AreFileCallsAllowed() const { return m_bAllowFileCalls.load(); }
    // With true a label is printed even when a call that drew it failed (the older way); off by default:
    // its print then drops it. Any thread; read after each call that fails.
    void SetPrintAfterFailedCall(bool print) { m_bPrintAfterFailedCall = print; }
    bool PrintsAfterFailedCall() const { return m_bPrintAfterFailedCall.load(); }
    // The folders whose files those calls may read; none until set, so that a controller nobody gave
    // the setting reads no file. Any thread.
    void SetFileFolders(CFileFolders folders);
    std::shared_ptr<const CFileFolders> GetFileFolders() const;
    bool IsConnected() const { return m_bConnected.load(); }
    bool IsBusy() const { return m_bBusy.load(); }

    // The most memory the jobs waiting for one printer may hold together. Jobs come faster than a printer
    // prints them, and each holds up to its whole body: without a bound, a client could fill the memory.
    static constexpr std::size_t kMaxQueuedBytes = std::size_t{256} << 20;
    // A job at least this large gives the memory it held back to the system when it is done.
    static constexpr std::size_t kLargeJobBytes = std::size_t{1} << 20;

    // Takes the job, appends it to the queue and wakes the worker. A null job is ignored.
    void AddJob(std::unique_ptr<CWebPrintData> job);
    // True when the job fits into the queue beside the jobs that wait already (an empty queue takes any
    // job). The caller that then adds it must be the only one adding jobs meanwhile.
    bool HasRoomFor(const CWebPrintData& job) const;
    // Replaces kMaxQueuedBytes; for tests.
    void SetQueueLimit(std::size_t bytes);
    // Removes and returns the oldest queued job, which the caller then owns and must answer; null when
    // the queue is empty.
    std::unique_ptr<CWebPrintData> PopJob();
    // True when a job with that request identifier waits in the queue or is being printed, or finished
    // within the finished-job window; pFirstResponseId (may be null) then receives that job's response
    // identifier.
    bool IsDuplicated(int requestId, XStringA* pFirstResponseId = nullptr) const;
    // How long a finished job's request identifier still counts as a duplicate; 0 (the default) forgets
    // it when the job ends. At most kMaxFinishedIds identifiers are kept. Any thread.
    void SetFinishedIdWindow(std::chrono::seconds window);
    static constexpr std::size_t kMaxFinishedIds = 1024;
    // How long the printer's connection stays open after a run of jobs, for the next job; 0 (the default
    // of a controller nobody set it for) closes it when the run ends. Any thread; from the next run.
    void SetKeepOpenTime(std::chrono::milliseconds time)
    {
        m_nKeepOpenMs = std::max<long long>(time.count(), 0);
    }
    // What a client's cancel of a job did: the job is not this printer's (or has ended), it was dropped
    // from the queue (answered "cancelled"), its run stops before its next row, or it is a job in hand
    // without rows, which is sent whole.
    enum class CancelOutcome { kNotHere, kDropped, kStopping, kCannotStop };
    // Cancels what of the job has not been sent yet. Any thread.
    CancelOutcome CancelJob(const XStringA& responseId);
    // Answers every queued job with "error", the failure saying why it never started, and destroys it.
    void ClearJobs(const JobFailure& why = JobFailure::Cancelled(JobFailure::kServerStopped));
    // The first step of a shutdown or a removal: the worker ends after the job in hand, and every queued
    // job is answered "error" (why) now, so that inquiries about them are answered while the server still
    // serves. Returns at once; Join (or the destructor) waits for the job in hand.
    void StopTakingJobs(const JobFailure& why);
    int GetJobCount() const;

    // Executes every call of the job and returns its code: the code of its last failing call, or "success"
    // (also for a job without calls), in both API sets.
    // Controller thread only, or the caller's for a controller that runs no queued job (a captured job).
    int ProcessPrintFunc(const CWebPrintData& job);
    // The same, with why the last failing call failed (empty when none failed).
    int ProcessPrintFunc(const CWebPrintData& job, JobFailure& failure);
    // For a job with rows: runs its calls once for each of nRowCount rows from nFirstRow, filled from
    // that row, and returns the code of the row that failed (its last failing call), or "success". A run
    // stops after the row that failed. Before the first row prints, CheckRows has checked every row of
    // the job. Called by ProcessPrintFunc for all rows, and by a preview for one.
    int ProcessRows(const CWebPrintData& job, int nFirstRow, int nRowCount, JobFailure& failure);
    // The rows of the job in hand that have run, and how many it has (0 and 0 outside a job with rows).
    // Any thread.
    void GetRowProgress(int& nDone, int& nTotal) const
    {
        nDone = m_nRowsDone.load();
        nTotal = m_nRowsTotal.load();
    }
    // What the job ProcessPrintFunc ran last did that did not fail it: calls that sent characters the
    // code page lacks. The thread that ran it.
    const std::vector<JobWarning>& GetJobWarnings() const { return m_arrJobWarnings; }

protected:
    // The work function: takes queued jobs one after the other until the queue is empty, then
    // disconnects and sleeps until AddJob.
    // REQUIRES: called on the controller thread.
    int ThreadFunc();
    // Stops the worker and waits for it; the job it executes is finished first. Idempotent.
    void StopWorker();
    // Set while a sample print uses the printer on another thread: the worker then takes no job, and
    // clearing it lets a worker that went to sleep for it go on. Tells the sink. Takes m_mutexQueue.
    void SetBusy(bool busy);
    void SetDeviceType(int deviceType);
    // Hands a printer status error to the person at the computer.
    void ShowMessage(const XStringA& deviceName, const XStringA& text);
    // Whether the job whose calls run now came from a web page. The thread that runs the calls.
    bool IsJobFromWebPage() const { return m_bJobFromWebPage; }
    // Before the first call of each job, on the thread that runs its calls; the base does nothing.
    virtual void BeginJob();
    // A job with rows, before any of it prints: true when every row of the job fills and runs; else
    // false with the failure of the first row that does not (its row set). The base fills every call
    // of every row.
    virtual bool CheckRows(const CWebPrintData& job, JobFailure& failure);
    // Before each row of a run after its first: true when the printer is ready for it, with nConfirmed
    // the labels of the job it has confirmed so far (-1 when unknown); else false with the failure, the
    // row not sent. The base has no printer to ask.
    virtual bool CheckBeforeRow(int nRow, int& nConfirmed, JobFailure& failure);
    // Whether the call prints its label as copies the printer makes, taking their count from the
    // call's nCopies; the base has no such call, and a row's copies then run its calls again.
    virtual bool PrintsCopies(const ApiFunctionInfo& function, bool bOldSet) const;

    // Notes what a connect found (reached, or why not) as the printer's state and tells the sink.
    void NoteState(bool reached, const JobFailure& failure);
    // Tells the sink the printer's state as GetPrinterState gives it.
    void PublishState();

    // Held by a subclass for the whole of a connect or a disconnect; never held while a call executes.
    mutable std::recursive_mutex m_hJobLock;

private:
    // Guards the queue, the job in hand and the finished ids, the worker's sleep for a sample print and the
    // wake of AddJob.
    mutable std::mutex m_mutexQueue;
    std::deque<std::unique_ptr<CWebPrintData>> m_arrJobs;
    std::size_t m_nQueuedBytes = 0;  // GetMemorySize of the jobs in m_arrJobs
    std::size_t m_nQueueLimit = kMaxQueuedBytes;
    bool m_bWaitingForIdle = false;  // the worker sleeps until SetBusy(false)
    // The job being printed (a double click posts its identifier again while it prints), and the jobs
    // that finished within m_finishedWindow, oldest first.
    struct JobIds
    {
        int nRequestId = 0;
        XStringA strResponseId;
        bool bRows = false;
        std::chrono::steady_clock::time_point finishedAt;
    };
    bool m_bJobInHand = false;
    JobIds m_jobInHand;
    std::deque<JobIds> m_arrFinished;
    std::chrono::seconds m_finishedWindow{0};

protected:
    // Maintained by the subclass's Connect and Disconnect.
    std::atomic<bool> m_bConnected{false};

private:
    static unsigned WorkerProc(void* argument);
    // PopJob. REQUIRES: m_mutexQueue held.
    std::unique_ptr<CWebPrintData> PopJobLocked();
    // PopJob that keeps the job's identifiers as the job in hand, for IsDuplicated.
    std::unique_ptr<CWebPrintData> TakeJob();
    // The job in hand ended: its identifiers are kept as finished while the window lasts.
    void EndJobInHand();
    // Forgets finished jobs beyond the window or the count. REQUIRES: m_mutexQueue held.
    void DropOldFinishedIds(std::chrono::steady_clock::time_point now);
    // Runs one taken job and stores its result, "error" when the printer could not be connected.
    void ExecuteJob(const CWebPrintData& job);
    void StoreResult(const CWebPrintData& job, int code, const JobFailure& failure = JobFailure(),
                     const std::vector<JobWarning>& warnings = {});
    // Tells the sink of the job's start (bRan false) or end: of a job that ran, the rows it printed.
    void PublishJob(const CWebPrintData& job, const char* state, bool bRan, int code);
    // Tells the sink that nDone of nTotal rows of the job have printed, when that makes another hundredth.
    void PublishRowProgress(const CWebPrintData& job, int nDone, int nTotal);
    // Runs one call of the job; a warning or a failure names the row (-1 for none).
    int RunJobCall(const CWebPrintData& job, const ApiFunctionInfo& function, int nRow, JobFailure& failure);
    // Between two rows: false, with the failure and code, when the run stops there (cancelled, or the
    // printer not ready); else the labels confirmed so far go to the result store.
    bool ReadyForRow(const CWebPrintData& job, int nRow, bool bFirst, int& code, JobFailure& failure);
    // Runs the calls of one row, filled from it, copies times when the printer makes no copies.
    int RunRow(const CWebPrintData& job, int nRow, const std::vector<char>& filledCalls, bool bPrinterCopies,
               JobFailure& failure);
    void GoToSleep();
    // After a run: keeps the connection open for the keep-open time, or closes it.
    void EndRun();
    // Closes a connection kept open after a run. Controller thread.
    void CloseKeptConnection();
    // The connection a run left open is kept while the worker sleeps, at most the keep-open time.
    bool SleepWithConnection();

    std::atomic<long long> m_nKeepOpenMs{0};
    // Set on the worker while a connection a run left open waits for the next run.
    std::atomic<bool> m_bKeepingConnection{false};

    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bRunningJob{false};
    std::atomic<bool> m_bAllowFileCalls{true};
    std::atomic<bool> m_bPrintAfterFailedCall{false};
    // Written and read by the thread that runs ProcessPrintFunc.
    bool m_bJobFromWebPage = false;
    std::vector<JobWarning> m_arrJobWarnings;
    // Set by CancelJob for the job in hand; its run stops before the next row. Cleared as a job is taken.
    std::atomic<bool> m_bCancelInHand{false};
    std::atomic<int> m_nRowsDone{0};
    std::atomic<int> m_nRowsTotal{0};
    CRequestResultStore& m_resultStore;
    IMessageSink& m_messageSink;
    std::atomic<IPrinterStateSink*> m_pStateSink{nullptr};

    mutable std::mutex m_mutexSettings;
    int m_nDeviceType = 0;
    XStringA m_strLogicalName;
    int m_nPortType = 0;
    XStringA m_strPortName;
    XStringA m_strPhysical;
    XStringA m_strState = "unknown";
    XStringA m_strLastStatus;
    std::shared_ptr<const CFileFolders> m_pFileFolders = std::make_shared<const CFileFolders>();
};
