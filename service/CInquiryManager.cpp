/*
 * Holds status inquiries until the job's result is final, its entry has gone or the time is up,
 * then answers each on its connection. Inquiries are filed by response id, with a second index
 * from connection handle to id. The worker alternates between ThreadFunc, which collects due
 * answers under m_hLock and sends them after releasing it, and WaitForSignal, which sleeps until
 * the next deadline or a signal. m_nSending counts answers that have left the map but are not yet
 * dealt with, so that WaitUntilAnswered does not return too early.
 */
#include "CInquiryManager.h"

#include <chrono>
#include <vector>

#include "CRequestResultStore.h"
#include "IInquiryResponder.h"
#include "JobAnswer.h"
#include "ResultCode.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;

}  // namespace

// An empty clock falls back to GetTickCountMs; a given one lets the caller control how time
// passes.
CInquiryManager::CInquiryManager(CRequestResultStore& resultStore, Clock clock)
    : m_resultStore(resultStore), m_clock(clock ? std::move(clock) : Clock(&GetTickCountMs))
{
    SetName("CInquiryManager");
    SetThreadProc(&CInquiryManager::WorkerProc, this);
    // Started last, once the name and the thread procedure are set.
    Start();
}

CInquiryManager::~CInquiryManager()
{
    // The worker uses the members through its pointer to this object, so it must have ended before
    // they are destroyed.
    StopWorker();
}

void CInquiryManager::SetResponder(IInquiryResponder* responder)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    // ThreadFunc and AnswerAllNow copy this pointer under the lock and use the copy after
    // releasing it, so a new responder counts from their next round.
    m_pResponder = responder;
}

bool CInquiryManager::RegisterInquiry(int handle, const XStringA& logicalName, int requestId,
                                      const XStringA& responseId, int timeout)
{
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        auto& slot = m_mapInquiry[responseId];
        // The lookup creates an empty slot for a new id; a filled one means an inquiry for this
        // job is already waiting, and the second is refused.
        if (slot) return false;
        TRACE("CInquiryManager::RegisterInquiry",
              "handle : %d, logicalName : %@, requestId : %d, responseId : %@, timeout : %d", handle,
              logicalName, requestId, responseId, timeout);
        slot = std::make_unique<CInquiry>();
        slot->m_hSession = handle;
        slot->m_strLogicalName = logicalName;
        slot->m_nRequestId = requestId;
        slot->m_strResponseId = responseId;
        slot->m_dwRegisterTick = m_clock();
        // With a timeout of zero or less, the worker's first pass answers at once, with the result
        // if it is final and otherwise as timed out.
        slot->m_nTimeout = timeout < kMaxTimeout ? timeout : kMaxTimeout;
        m_mapHandle[handle] = responseId;
        m_nWaiting = static_cast<int>(m_mapInquiry.size());
    }
    // The result may be final already.
    NotifyResultStored();
    // Wakes the worker, which also has to take the new deadline into account in its sleep.
    return true;
}

void CInquiryManager::ForgetConnection(int handle)
{
    // Every connection that closes comes here, job posts included: most find no inquiry waiting.
    if (m_nWaiting.load() == 0) return;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        const auto index = m_mapHandle.find(handle);
        // Also the case when ThreadFunc has just taken the inquiry; SendAnswers then learns
        // whether the connection still lives.
        if (index == m_mapHandle.end()) return;
        const auto it = m_mapInquiry.find(index->second);
        TRACE("CInquiryManager::ForgetConnection", "handle : %d, responseId : %@, the connection has gone",
              handle, index->second);
        if (it != m_mapInquiry.end()) EraseInquiry(it);
    }
    // A shutdown waiting for the last inquiries need not wait for this one.
    m_condAnswered.notify_all();
}

// REQUIRES: m_hLock held. Returns the following entry, so ThreadFunc can erase while it walks the
// map.
std::map<XStringA, std::unique_ptr<CInquiry>>::iterator CInquiryManager::EraseInquiry(
    std::map<XStringA, std::unique_ptr<CInquiry>>::iterator it)
{
    const auto index = m_mapHandle.find(it->second->m_hSession);
    // If one handle registered job A and then job B, the index names B; erasing A must leave that
    // entry alone.
    if (index != m_mapHandle.end() && index->second == it->first) m_mapHandle.erase(index);
    it = m_mapInquiry.erase(it);
    // Mirrors the map's size so that ForgetConnection can test it without the lock.
    m_nWaiting = static_cast<int>(m_mapInquiry.size());
    return it;
}

void CInquiryManager::NotifyResultStored()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexSignal);
        // The flag outlasts the notification, so a result stored while the worker is busy in
        // ThreadFunc still brings another pass.
        m_bSignalled = true;
    }
    m_condSignal.notify_one();
}

int CInquiryManager::GetInquiryCount() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return static_cast<int>(m_mapInquiry.size());
}

void CInquiryManager::StopWorker()
{
    // Quit comes before the signal, so the woken worker sees it; without the signal, Join could
    // wait forever on a worker sleeping with no deadline.
    Quit();
    NotifyResultStored();
    Join();
}

// Returns the milliseconds until the earliest deadline, or -1 when no inquiry is left waiting.
std::int64_t CInquiryManager::ThreadFunc()
{
    std::vector<Answer> answers;
    std::int64_t nextTimeout = -1;
    IInquiryResponder* responder = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        responder = m_pResponder;
        const std::int64_t now = m_clock();
        for (auto it = m_mapInquiry.begin(); it != m_mapInquiry.end();) {
            Answer answer;
            if (TakeAnswer(*it->second, now, answer)) {
                answers.push_back(std::move(answer));
                it = EraseInquiry(it);
                // Raised under the same lock as the removal, so WaitUntilAnswered cannot see an
                // empty map while an answer is still in hand.
                ++m_nSending;
                continue;
            }
            const CInquiry& inquiry = *it->second;
            const std::int64_t left =
                inquiry.m_dwRegisterTick + inquiry.m_nTimeout * kMillisecondsPerSecond - now;
            // Registered at 10000 with 30 seconds, at 25000 an inquiry has 15000 left. It is above
            // zero for every inquiry TakeAnswer leaves waiting, so a negative nextTimeout can only
            // mean that none has been seen yet.
            if (nextTimeout < 0 || left < nextTimeout) nextTimeout = left;
            ++it;
        }
    }
    SendAnswers(responder, answers);
    return nextTimeout;
}

void CInquiryManager::SendAnswers(IInquiryResponder* responder, std::vector<Answer>& answers)
{
    if (answers.empty()) return;
    // Sent after the lock is given back: a send reaches into the HTTP server's own locks. A result
    // whose answer found no live connection goes back for the next inquiry.
    for (Answer& answer : answers) {
        const bool sent = responder != nullptr && responder->SendInquiryAnswer(answer.handle, answer.body);
        // Timeouts and vanished entries carry no taken result, so there is nothing to put back.
        if (sent || !answer.taken) continue;
        TRACE("CInquiryManager::SendAnswers", "handle : %d, responseId : %@, not delivered; the result stays",
              answer.handle, answer.responseId);
        m_resultStore.PutBack(answer.responseId, std::move(answer.taken));
    }
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        // Lowered by the whole batch, delivered or not; ThreadFunc and AnswerAllNow each subtract
        // only what they added.
        m_nSending -= static_cast<int>(answers.size());
    }
    m_condAnswered.notify_all();
}

// Returns false when the time runs out while an inquiry is waiting or an answer is still being
// sent.
bool CInquiryManager::WaitUntilAnswered(std::int64_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_hLock);
    return m_condAnswered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [this] { return m_mapInquiry.empty() && m_nSending == 0; });
}

// Gives each waiting inquiry the same code without looking whether its result is final. Nothing is
// taken from the store, so the results stay there.
void CInquiryManager::AnswerAllNow(int code)
{
    std::vector<Answer> answers;
    IInquiryResponder* responder = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        responder = m_pResponder;
        for (const auto& [responseId, inquiry] : m_mapInquiry) {
            int requestId = inquiry->m_nRequestId;
            m_resultStore.GetRequestId(responseId, requestId);
            answers.push_back(
                {inquiry->m_hSession, MakeResponseBody(code, requestId, responseId), responseId, {}});
            TRACE("CInquiryManager::AnswerAllNow", "handle : %d, logicalName : %@, %@", inquiry->m_hSession,
                  inquiry->m_strLogicalName, answers.back().body);
        }
        // Emptied under the lock that covered the collecting, so ThreadFunc cannot answer the same
        // inquiry again.
        m_mapInquiry.clear();
        m_mapHandle.clear();
        m_nWaiting = 0;
        m_nSending += static_cast<int>(answers.size());
    }
    SendAnswers(responder, answers);
}

// REQUIRES: m_hLock held. A final result is tested before the deadline, so one that arrives just
// as the time runs out is still delivered. Returns false when the inquiry must go on waiting.
bool CInquiryManager::TakeAnswer(const CInquiry& inquiry, std::int64_t now, Answer& answer)
{
    const char* const operation = "CInquiryManager::ThreadFunc";
    XStringA body;
    const int code = m_resultStore.Get(inquiry.m_strResponseId, body);
    answer.handle = inquiry.m_hSession;
    answer.responseId = inquiry.m_strResponseId;
    if (code < 0) {
        // The entry went while the inquiry waited (dropped as stale): nothing will ever complete it.
        if (!m_resultStore.GetExpiredAnswer(inquiry.m_strResponseId, answer.body))
            answer.body = MakeShortResponse(kResultNotFoundDevice);
    } else if (IsFinalResult(code)) {
        answer.body = body;
        // Taken out together with the answer; SendAnswers puts it back when the send fails.
        answer.taken = m_resultStore.Take(inquiry.m_strResponseId);
    } else if (now - inquiry.m_dwRegisterTick >= inquiry.m_nTimeout * kMillisecondsPerSecond) {
        // The job has not finished in time: the client hears so, and the result stays for a later inquiry.
        int requestId = inquiry.m_nRequestId;
        m_resultStore.GetRequestId(inquiry.m_strResponseId, requestId);
        answer.body = MakeResponseBody(kResultTimeout, requestId, inquiry.m_strResponseId);
    } else {
        return false;
    }
    TRACE(operation, "handle : %d, logicalName : %@, timeout : %d, %@", inquiry.m_hSession,
          inquiry.m_strLogicalName, inquiry.m_nTimeout, answer.body);
    return true;
}

// Each round looks through the inquiries first and sleeps afterwards, for the time ThreadFunc
// returned.
unsigned CInquiryManager::WorkerProc(void* argument)
{
    auto* self = static_cast<CInquiryManager*>(argument);
    while (!self->IsQuitting()) self->WaitForSignal(self->ThreadFunc());
    return 0;
}

void CInquiryManager::WaitForSignal(std::int64_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutexSignal);
    auto signalled = [this] { return m_bSignalled || IsQuitting(); };
    if (milliseconds < 0)
        m_condSignal.wait(lock, signalled);
    else
        m_condSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled);
    // Cleared only after waking; the ThreadFunc pass that follows serves all signals given until
    // now, and a later one sets the flag again.
    m_bSignalled = false;
}
