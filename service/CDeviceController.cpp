#include "CDeviceController.h"

#include <algorithm>
#include <utility>

#include "CDeviceInfo.h"
#include "CMemoryReleaser.h"
#include "CRequestResultStore.h"
#include "IMessageSink.h"
#include "IPrinterStateSink.h"
#include "JobAnswer.h"
#include "ResultCode.h"
#include "Trace.h"

CDeviceController::CDeviceController(CRequestResultStore& resultStore, IMessageSink& messageSink)
    : m_resultStore(resultStore), m_messageSink(messageSink)
{
    SetName("CDeviceController");
    // The worker calls ThreadFunc directly rather than through the virtual Run: it starts while a
    // subclass is still being constructed.
    SetThreadProc(&CDeviceController::WorkerProc, this);
    SetPeriod(kWaitInterval);
    Start();
}

CDeviceController::~CDeviceController()
{
    StopWorker();
    ClearJobs();
}

bool CDeviceController::PrintSample()
{
    return false;
}

bool CDeviceController::Connect()
{
    return false;
}

void CDeviceController::Disconnect()
{}

bool CDeviceController::KeepConnection()
{
    return false;
}

int CDeviceController::CallOldAPI(const ApiFunctionInfo&, const XStringA&, int, const XStringA&, XStringA&)
{
    return kResultSuccess;
}

int CDeviceController::CallNewAPI(const ApiFunctionInfo&, const XStringA&, int, const XStringA&)
{
    return kResultSuccess;
}

int CDeviceController::FinishJob(const CWebPrintData&, int code, JobFailure&)
{
    return code;
}

JobFailure CDeviceController::TakeFailure()
{
    return {};
}

void CDeviceController::BeginJob()
{}

int CDeviceController::CountLostCharacters(const ApiFunctionInfo& function, bool) const
{
    int nLost = 0;
    for (int i = 0; i < function.GetParamCount(); ++i) nLost += function.GetLostCount(i);
    return nLost;
}

void CDeviceController::SetDeviceInfo(const CDeviceInfo& info)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexSettings);
        m_strLogicalName = info.m_strLogicalName;
        m_nDeviceType = info.m_nPrinterType;
        m_nPortType = info.m_nPortType;
        m_strPortName = info.m_strPortName;
        m_strPhysical = info.m_strPhysical;
    }
    SetName(info.m_strLogicalName);
}

XStringA CDeviceController::GetLogicalName() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_strLogicalName;
}

int CDeviceController::GetDeviceType() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_nDeviceType;
}

int CDeviceController::GetPortType() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_nPortType;
}

XStringA CDeviceController::GetPortName() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_strPortName;
}

XStringA CDeviceController::GetPhysical() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_strPhysical;
}

void CDeviceController::GetPrinterState(XStringA& state, XStringA& lastStatus) const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    state = m_bRunningJob || m_bBusy ? XStringA("busy") : m_strState;
    lastStatus = m_strLastStatus;
}

// A printer that answered is on-line, whatever it reported; one that could not be reached is off-line.
void CDeviceController::NoteState(bool reached, const JobFailure& failure)
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    const bool unreachable =
        failure.strKind == JobFailure::kUnreachable || (!reached && failure.strKind != JobFailure::kStatus);
    m_strState = unreachable ? "offline" : "online";
    if (unreachable || failure.strKind == JobFailure::kStatus) {
        m_strLastStatus = failure.strReason;
    } else {
        m_strLastStatus = "No Error";
    }
}

void CDeviceController::PollStatus()
{}

void CDeviceController::PublishState()
{
    IPrinterStateSink* sink = m_pStateSink.load();
    if (sink == nullptr) return;
    XStringA state;
    XStringA lastStatus;
    GetPrinterState(state, lastStatus);
    sink->PrinterStateChanged(GetLogicalName(), state, lastStatus);
}

void CDeviceController::PublishJob(const CWebPrintData& job, const char* state, bool bRan, int code)
{
    IPrinterStateSink* sink = m_pStateSink.load();
    if (sink == nullptr) return;
    const bool bRows = job.GetRows().IsSet();
    const int total = bRows ? job.GetRows().GetRowCount() : 1;
    int printed = 0;
    // The row a failed run stopped at has run, but its label is not counted.
    if (bRan && bRows) printed = std::max(m_nRowsDone.load() - (code == kResultSuccess ? 0 : 1), 0);
    if (bRan && !bRows) printed = code == kResultSuccess ? 1 : 0;
    sink->JobProgressed(GetLogicalName(), job.GetResponseId(), state, printed, total);
}

void CDeviceController::PublishRowProgress(const CWebPrintData& job, int nDone, int nTotal)
{
    IPrinterStateSink* sink = m_pStateSink.load();
    if (sink == nullptr || nTotal <= 0) return;
    // At most one event per hundredth of the run: a page's progress bar needs no more.
    const long long step = static_cast<long long>(nDone) * 100 / nTotal;
    if (step == static_cast<long long>(nDone - 1) * 100 / nTotal) return;
    sink->JobProgressed(GetLogicalName(), job.GetResponseId(), "printing", nDone, nTotal);
}

void CDeviceController::SetDeviceType(int deviceType)
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    m_nDeviceType = deviceType;
}

void CDeviceController::AddJob(std::unique_ptr<CWebPrintData> job)
{
    if (!job) return;
    // A look at a queued run already tells how many rows it has.
    if (job->GetRows().IsSet())
        m_resultStore.SetProgress(job->GetResponseId(), -1, job->GetRows().GetRowCount());
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_nQueuedBytes += job->GetMemorySize();
    m_arrJobs.push_back(std::move(job));
    // Under the queue lock: a worker that has just found the queue empty and asked to sleep finds its
    // request cancelled and runs again at once.
    Resume();
}

std::unique_ptr<CWebPrintData> CDeviceController::PopJob()
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return PopJobLocked();
}

std::unique_ptr<CWebPrintData> CDeviceController::PopJobLocked()
{
    if (m_arrJobs.empty()) return nullptr;
    std::unique_ptr<CWebPrintData> job = std::move(m_arrJobs.front());
    m_arrJobs.pop_front();
    m_nQueuedBytes -= job->GetMemorySize();
    return job;
}

bool CDeviceController::HasRoomFor(const CWebPrintData& job) const
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return m_arrJobs.empty() || m_nQueuedBytes + job.GetMemorySize() <= m_nQueueLimit;
}

void CDeviceController::SetQueueLimit(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_nQueueLimit = bytes;
}

bool CDeviceController::IsDuplicated(int requestId, XStringA* pFirstResponseId) const
{
    const auto found = [pFirstResponseId](const XStringA& responseId) {
        if (pFirstResponseId != nullptr) *pFirstResponseId = responseId;
        return true;
    };
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    for (const auto& job : m_arrJobs) {
        if (job->GetRequestId() == requestId) return found(job->GetResponseId());
    }
    if (m_bJobInHand && m_jobInHand.nRequestId == requestId) return found(m_jobInHand.strResponseId);
    // The newest first: an identifier printed twice names its last job.
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_arrFinished.rbegin(); it != m_arrFinished.rend(); ++it) {
        if (now - it->finishedAt > m_finishedWindow) break;
        if (it->nRequestId == requestId) return found(it->strResponseId);
    }
    return false;
}

void CDeviceController::SetFinishedIdWindow(std::chrono::seconds window)
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_finishedWindow = std::max(window, std::chrono::seconds(0));
    DropOldFinishedIds(std::chrono::steady_clock::now());
}

std::unique_ptr<CWebPrintData> CDeviceController::TakeJob()
{
    // Under one lock: the job never leaves the queue without being in hand.
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    std::unique_ptr<CWebPrintData> job = PopJobLocked();
    if (!job) return job;
    m_bJobInHand = true;
    m_jobInHand.nRequestId = job->GetRequestId();
    m_jobInHand.strResponseId = job->GetResponseId();
    m_jobInHand.bRows = job->GetRows().IsSet();
    m_bCancelInHand = false;
    return job;
}

void CDeviceController::EndJobInHand()
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    m_bJobInHand = false;
    if (m_finishedWindow.count() == 0) return;
    m_jobInHand.finishedAt = std::chrono::steady_clock::now();
    m_arrFinished.push_back(std::move(m_jobInHand));
    m_jobInHand = JobIds();
    DropOldFinishedIds(m_arrFinished.back().finishedAt);
}

void CDeviceController::DropOldFinishedIds(std::chrono::steady_clock::time_point now)
{
    while (!m_arrFinished.empty() && (m_arrFinished.size() > kMaxFinishedIds ||
                                      now - m_arrFinished.front().finishedAt > m_finishedWindow))
        m_arrFinished.pop_front();
}

void CDeviceController::ClearJobs(const JobFailure& why)
{
    std::deque<std::unique_ptr<CWebPrintData>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        dropped.swap(m_arrJobs);
        m_nQueuedBytes = 0;
    }
    if (dropped.empty()) return;
    // A dropped job still has its entry in the result store; a final answer lets an inquiry about it end.
    for (const auto& job : dropped) StoreResult(*job, kResultError, why);
    TRACE("CDeviceController::ClearJobs", "%@ : %d queued jobs answered error (%@) and dropped", GetName(),
          static_cast<int>(dropped.size()), why.strReason);
}

CDeviceController::CancelOutcome CDeviceController::CancelJob(const XStringA& responseId)
{
    std::unique_ptr<CWebPrintData> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (m_bJobInHand && m_jobInHand.strResponseId == responseId) {
            if (!m_jobInHand.bRows) return CancelOutcome::kCannotStop;
            m_bCancelInHand = true;
            return CancelOutcome::kStopping;
        }
        const auto it = std::find_if(m_arrJobs.begin(), m_arrJobs.end(), [&responseId](const auto& job) {
            return job->GetResponseId() == responseId;
        });
        if (it == m_arrJobs.end()) return CancelOutcome::kNotHere;
        dropped = std::move(*it);
        m_arrJobs.erase(it);
        m_nQueuedBytes -= dropped->GetMemorySize();
    }
    StoreResult(*dropped, kResultCancelled, JobFailure::CancelledByClient(-1));
    TRACE("CDeviceController::CancelJob", "%@ : queued job %@ cancelled", GetName(), responseId);
    return CancelOutcome::kDropped;
}

void CDeviceController::StopTakingJobs(const JobFailure& why)
{
    Quit();
    Resume();
    ClearJobs(why);
}

int CDeviceController::GetJobCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return static_cast<int>(m_arrJobs.size());
}

int CDeviceController::ThreadFunc()
{
    // Between jobs the quit flag and the busy flag are looked at again: a stopping controller leaves the
    // rest of the queue to ClearJobs, and a sample print gets the printer after the job in hand. A job
    // whose connection failed has been answered; the next one tries to connect again.
    bool tookJob = false;
    bool tookLargeJob = false;
    while (!IsQuitting() && !m_bBusy) {
        std::unique_ptr<CWebPrintData> job = TakeJob();
        if (!job) break;
        tookJob = true;
        ExecuteJob(*job);
        EndJobInHand();
        if (job->GetMemorySize() >= kLargeJobBytes) tookLargeJob = true;
    }
    // The connection stays open over a run of queued jobs, and for the keep-open time after it. Before the
    // first job nothing was opened, and the worker makes no virtual call then.
    if (tookJob) EndRun();
    // A sample print waits for the printer, and a stopping worker leaves nothing open.
    if (m_bKeepingConnection && (m_bBusy || IsQuitting())) CloseKeptConnection();
    // What a large job took (its copies, the printer's buffers) is free once the run has ended: it goes
    // back to the system rather than staying with the allocator, once no large job has come for a while.
    if (tookLargeJob) CMemoryReleaser::Shared().Request();
    GoToSleep();
    return 0;
}

int CDeviceController::ProcessPrintFunc(const CWebPrintData& job)
{
    JobFailure failure;
    return ProcessPrintFunc(job, failure);
}

int CDeviceController::ProcessPrintFunc(const CWebPrintData& job, JobFailure& failure)
{
    if (job.GetRows().IsSet()) return ProcessRows(job, 0, job.GetRows().GetRowCount(), failure);
    failure = JobFailure();
    m_arrJobWarnings.clear();
    const int requestId = job.GetRequestId();
    const XStringA responseId = job.GetResponseId();
    TRACE("CDeviceController::ProcessPrintFunc", "+(nRequestId=%d, strResponseId=%@)", requestId, responseId);
    m_bJobFromWebPage = job.IsFromWebPage();
    BeginJob();

    // Every call is made whatever the earlier ones returned. In both sets the job reports its last failing
    // call: a failure followed by a print that went through is still a failure.
    int result = kResultSuccess;
    for (int i = 0; i < job.GetFunctionCount(); ++i) {
        const ApiFunctionInfo* function = job.GetFunction(i);
        if (function == nullptr) continue;
        const int code = RunJobCall(job, *function, -1, failure);
        if (code != kResultSuccess) result = code;
    }

    TRACE("CDeviceController::ProcessPrintFunc", "-(nRequestId=%d, strResponseId=%@)", requestId, responseId);
    return result;
}

int CDeviceController::RunJobCall(const CWebPrintData& job, const ApiFunctionInfo& function, int nRow,
                                  JobFailure& failure)
{
    int code = kResultSuccess;
    if (job.IsModeSet()) {
        XStringA readText;
        code = CallOldAPI(function, job.GetDeviceName(), job.GetRequestId(), job.GetResponseId(), readText);
    } else {
        code = CallNewAPI(function, job.GetDeviceName(), job.GetRequestId(), job.GetResponseId());
    }
    if (code == kResultSuccess) {
        const int nLost = CountLostCharacters(function, job.IsModeSet());
        if (nLost > 0 && m_arrJobWarnings.size() < kMaxJobWarnings) {
            m_arrJobWarnings.push_back(JobWarning::LostCharacters(function, nLost));
            m_arrJobWarnings.back().nRow = nRow;
        }
        return code;
    }
    failure = TakeFailure();
    // A subclass that knows nothing more still names the call.
    if (failure.strName.IsEmpty()) {
        failure.strCall = function.strEntry;
        failure.strName = function.strName;
        failure.nCode = code;
    }
    failure.nRow = nRow;
    return code;
}

void CDeviceController::SetFileFolders(CFileFolders folders)
{
    auto pFolders = std::make_shared<const CFileFolders>(std::move(folders));
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    m_pFileFolders = std::move(pFolders);
}

std::shared_ptr<const CFileFolders> CDeviceController::GetFileFolders() const
{
    std::lock_guard<std::mutex> lock(m_mutexSettings);
    return m_pFileFolders;
}

void CDeviceController::StopWorker()
{
    Quit();
    Resume();
    Join();
}

void CDeviceController::SetBusy(bool busy)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_bBusy = busy;
        // A worker that keeps the connection open between runs gives it up for the sample print.
        if (busy && m_bKeepingConnection) Resume();
        if (!busy && m_bWaitingForIdle) {
            m_bWaitingForIdle = false;
            Resume();
        }
    }
    PublishState();
}

void CDeviceController::ShowMessage(const XStringA& deviceName, const XStringA& text)
{
    m_messageSink.ShowMessage(deviceName, text);
}

unsigned CDeviceController::WorkerProc(void* argument)
{
    auto* self = static_cast<CDeviceController*>(argument);
    while (!self->IsQuitting()) {
        self->ThreadFunc();
        const bool bGoOn = self->m_bKeepingConnection ? self->SleepWithConnection() : self->WaitBetweenRuns();
        if (!bGoOn) break;
    }
    if (self->m_bKeepingConnection) self->CloseKeptConnection();
    return 0;
}

void CDeviceController::ExecuteJob(const CWebPrintData& job)
{
    m_resultStore.Update(job.GetResponseId(), kResultProgress, XStringA());
    m_bRunningJob = true;
    PublishState();
    PublishJob(job, "printing", false, 0);
    if (!Connect()) {
        JobFailure failure = TakeFailure();
        failure.nPrinted = 0;
        Disconnect();
        NoteState(false, failure);
        m_bRunningJob = false;
        StoreResult(job, kResultError, failure);
        PublishState();
        PublishJob(job, "failed", false, kResultError);
        return;
    }
    JobFailure failure;
    const int code = FinishJob(job, ProcessPrintFunc(job, failure), failure);
    // The labels the printer confirmed, for a look at the job's progress; the answer carries them too.
    if (failure.nPrinted >= 0)
        m_resultStore.SetProgress(job.GetResponseId(), failure.nPrinted, job.GetRows().GetRowCount());
    NoteState(true, failure);
    m_bRunningJob = false;
    StoreResult(job, code, failure, m_arrJobWarnings);
    PublishState();
    PublishJob(job, code == kResultSuccess ? "done" : "failed", true, code);
}

void CDeviceController::StoreResult(const CWebPrintData& job, int code, const JobFailure& failure,
                                    const std::vector<JobWarning>& warnings)
{
    if (!IsResultCode(code)) {
        // A code outside the table would give an answer no inquiry treats as final.
        TRACE_ERROR("CDeviceController::StoreResult",
                    "code %d of (RequestId=%d, ResponseId=%@) stored as error", code, job.GetRequestId(),
                    job.GetResponseId());
        code = kResultError;
    }
    m_resultStore.Update(
        job.GetResponseId(), code,
        WithWarnings(MakeResponseBody(code, job.GetRequestId(), job.GetResponseId(), failure), warnings));
}

void CDeviceController::EndRun()
{
    // The flag is set before busy is looked at, and SetBusy looks at it after setting busy: one of the
    // two sees the other, so a sample print never waits out the keep-open time.
    if (m_nKeepOpenMs > 0 && !IsQuitting()) m_bKeepingConnection = KeepConnection();
    if (!m_bKeepingConnection) Disconnect();
}

void CDeviceController::CloseKeptConnection()
{
    m_bKeepingConnection = false;
    Disconnect();
}

bool CDeviceController::SleepWithConnection()
{
    const auto nKeepMs = static_cast<unsigned>(std::min<long long>(m_nKeepOpenMs, 24LL * 3600 * 1000));
    const WaitEnd end = WaitBetweenRunsFor(nKeepMs);
    if (end == WaitEnd::kRunNext) return true;
    // Idle for the whole keep-open time, or stopping: the connection closes.
    CloseKeptConnection();
    return end == WaitEnd::kTimedOut && WaitBetweenRuns();
}

void CDeviceController::GoToSleep()
{
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    if (m_bBusy) {
        m_bWaitingForIdle = true;
        Suspend();
    } else if (m_arrJobs.empty()) {
        Suspend();
    }
    // Otherwise a job came in after the queue was last looked at: the next run takes it.
}
