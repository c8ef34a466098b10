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

CInquiryManager::CInquiryManager(CRequestResultStore& resultStore, Clock clock)
    : m_resultStore(resultStore), m_clock(clock ? std::move(clock) : Clock(&GetTickCountMs))
{
    SetName("CInquiryManager");
    SetThreadProc(&CInquiryManager::WorkerProc, this);
    Start();
}

CInquiryManager::~CInquiryManager()
{
    StopWorker();
}

void CInquiryManager::SetResponder(IInquiryResponder* responder)
{
    std::lock_guard<std::mutex> lock(m_hLock);
    m_pResponder = responder;
}

bool CInquiryManager::RegisterInquiry(int handle, const XStringA& logicalName, int requestId,
                                      const XStringA& responseId, int timeout)
{
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        auto& slot = m_mapInquiry[responseId];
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
        slot->m_nTimeout = timeout < kMaxTimeout ? timeout : kMaxTimeout;
    }
    // The result may be final already.
    NotifyResultStored();
    return true;
}

void CInquiryManager::NotifyResultStored()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexSignal);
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
    Quit();
    NotifyResultStored();
    Join();
}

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
                it = m_mapInquiry.erase(it);
                ++m_nSending;
                continue;
            }
            const CInquiry& inquiry = *it->second;
            const std::int64_t left =
                inquiry.m_dwRegisterTick + inquiry.m_nTimeout * kMillisecondsPerSecond - now;
            if (nextTimeout < 0 || left < nextTimeout) nextTimeout = left;
            ++it;
        }
    }
    SendAnswers(responder, answers);
    return nextTimeout;
}

void CInquiryManager::SendAnswers(IInquiryResponder* responder, const std::vector<Answer>& answers)
{
    if (answers.empty()) return;
    // Sent after the lock is given back: a send reaches into the HTTP server's own locks.
    for (const Answer& answer : answers) {
        if (responder != nullptr) responder->SendInquiryAnswer(answer.handle, answer.body);
    }
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        m_nSending -= static_cast<int>(answers.size());
    }
    m_condAnswered.notify_all();
}

bool CInquiryManager::WaitUntilAnswered(std::int64_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_hLock);
    return m_condAnswered.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [this] { return m_mapInquiry.empty() && m_nSending == 0; });
}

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
            answers.push_back({inquiry->m_hSession, MakeResponseBody(code, requestId, responseId)});
            TRACE("CInquiryManager::AnswerAllNow", "handle : %d, logicalName : %@, %@", inquiry->m_hSession,
                  inquiry->m_strLogicalName, answers.back().body);
        }
        m_mapInquiry.clear();
        m_nSending += static_cast<int>(answers.size());
    }
    SendAnswers(responder, answers);
}

bool CInquiryManager::TakeAnswer(const CInquiry& inquiry, std::int64_t now, Answer& answer)
{
    const char* const operation = "CInquiryManager::ThreadFunc";
    XStringA body;
    const int code = m_resultStore.Get(inquiry.m_strResponseId, body);
    if (code < 0) {
        // The entry went while the inquiry waited (dropped as stale): nothing will ever complete it.
        answer = {inquiry.m_hSession, MakeShortResponse(kResultNotFoundDevice)};
    } else if (IsFinalResult(code)) {
        answer = {inquiry.m_hSession, body};
        m_resultStore.Remove(inquiry.m_strResponseId);
    } else if (now - inquiry.m_dwRegisterTick >= inquiry.m_nTimeout * kMillisecondsPerSecond) {
        // The job has not finished in time: the client hears so, and the result stays for a later inquiry.
        int requestId = inquiry.m_nRequestId;
        m_resultStore.GetRequestId(inquiry.m_strResponseId, requestId);
        answer = {inquiry.m_hSession, MakeResponseBody(kResultTimeout, requestId, inquiry.m_strResponseId)};
    } else {
        return false;
    }
    TRACE(operation, "handle : %d, logicalName : %@, timeout : %d, %@", inquiry.m_hSession,
          inquiry.m_strLogicalName, inquiry.m_nTimeout, answer.body);
    return true;
}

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
    m_bSignalled = false;
}
