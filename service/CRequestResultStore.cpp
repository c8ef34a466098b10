#include "CRequestResultStore.h"

#include <chrono>
#include <string_view>

#include "CJobJournal.h"
#include "JobAnswer.h"
#include "JobFailure.h"
#include "TickCount.h"

namespace {

std::uint64_t HashOf(const XStringA& responseId)
{
    return std::hash<std::string_view>{}(
        std::string_view(responseId.GetBuffer(), static_cast<std::size_t>(responseId.GetLength())));
}

}  // namespace

CRequestResultStore::CRequestResultStore(Clock clock, std::size_t maxExpiredIds)
    : m_clock(clock ? std::move(clock) : Clock(&GetTickCountMs)), m_nMaxExpiredIds(maxExpiredIds)
{}

void CRequestResultStore::SetFinalListener(FinalListener listener)
{
    m_finalListener = std::move(listener);
}

bool CRequestResultStore::Register(const XStringA& logicalName, const XStringA& requestIdText,
                                   const XStringA& responseId, const XStringA* body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        DropStaleResults(m_clock());
        auto& entry = m_mapResult[responseId];
        if (entry) return false;
        entry = std::make_unique<CRequestResult>(logicalName, requestIdText);
    }
    // Written before the caller queues the job, and so before its "ready" goes out.
    if (m_pJournal != nullptr) m_pJournal->Accepted(logicalName, requestIdText, responseId, body);
    return true;
}

bool CRequestResultStore::Update(const XStringA& responseId, int code, const XStringA& body)
{
    bool becameFinal = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        const auto it = m_mapResult.find(responseId);
        if (it == m_mapResult.end()) return false;
        CRequestResult& entry = *it->second;
        entry.m_nResult = code;
        entry.m_strBody = body;
        if (IsFinalResult(code)) {
            const std::int64_t now = m_clock();
            MarkFinal(entry, responseId, now);
            becameFinal = true;
            DropStaleResults(now);
        } else {
            ForgetFinal(entry);
        }
    }
    m_condUpdated.notify_all();
    JournalUpdate(responseId, code);
    if (becameFinal && m_finalListener) m_finalListener();
    return true;
}

void CRequestResultStore::JournalUpdate(const XStringA& responseId, int code)
{
    if (m_pJournal == nullptr) return;
    if (code == kResultProgress) m_pJournal->Started(responseId);
    if (IsFinalResult(code)) m_pJournal->Finished(responseId);
}

bool CRequestResultStore::Exists(const XStringA& responseId) const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    return m_mapResult.count(responseId) != 0;
}

int CRequestResultStore::Get(const XStringA& responseId, XStringA& body) const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    const auto it = m_mapResult.find(responseId);
    if (it == m_mapResult.end()) return -1;
    body = it->second->m_strBody;
    return it->second->m_nResult;
}

bool CRequestResultStore::SetProgress(const XStringA& responseId, int nPrinted, int nTotal)
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    const auto it = m_mapResult.find(responseId);
    if (it == m_mapResult.end()) return false;
    it->second->m_nPrinted = nPrinted;
    it->second->m_nTotal = nTotal;
    return true;
}

bool CRequestResultStore::GetProgress(const XStringA& responseId, Progress& progress) const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    const auto it = m_mapResult.find(responseId);
    if (it == m_mapResult.end()) return false;
    const CRequestResult& entry = *it->second;
    progress.nCode = entry.m_nResult;
    progress.nPrinted = entry.m_nPrinted;
    progress.nTotal = entry.m_nTotal;
    progress.strLogicalName = entry.m_strLogicalName;
    return true;
}

bool CRequestResultStore::GetRequestId(const XStringA& responseId, int& requestId) const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    const auto it = m_mapResult.find(responseId);
    if (it == m_mapResult.end()) return false;
    requestId = it->second->m_strRequestId.ToInt();
    return true;
}

void CRequestResultStore::Remove(const XStringA& responseId)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        const auto it = m_mapResult.find(responseId);
        if (it != m_mapResult.end()) Erase(it);
    }
    m_condUpdated.notify_all();
}

std::unique_ptr<CRequestResult> CRequestResultStore::Take(const XStringA& responseId)
{
    std::unique_ptr<CRequestResult> entry;
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        const auto it = m_mapResult.find(responseId);
        if (it == m_mapResult.end()) return nullptr;
        ForgetFinal(*it->second);
        entry = std::move(it->second);
        m_mapResult.erase(it);
    }
    m_condUpdated.notify_all();
    return entry;
}

void CRequestResultStore::PutBack(const XStringA& responseId, std::unique_ptr<CRequestResult> entry)
{
    if (!entry) return;
    const bool final = IsFinalResult(entry->m_nResult);
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        auto& slot = m_mapResult[responseId];
        if (slot) return;
        slot = std::move(entry);
        if (final) MarkFinal(*slot, responseId, m_clock());
    }
    m_condUpdated.notify_all();
    if (final && m_finalListener) m_finalListener();
}

int CRequestResultStore::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    return static_cast<int>(m_mapResult.size());
}

bool CRequestResultStore::GetExpiredAnswer(const XStringA& responseId, XStringA& body) const
{
    int requestId = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        const auto it = m_mapExpired.find(HashOf(responseId));
        if (it == m_mapExpired.end()) return false;
        requestId = it->second;
    }
    JobFailure failure;
    failure.nCode = kResultError;
    failure.strKind = JobFailure::kExpired;
    failure.strReason.Format(
        "the result expired unfetched: a result is kept %d minutes after the job ended, and only the "
        "%d newest unfetched ones are kept; whether the job printed is not known",
        static_cast<int>(kFinalResultLifetime / 60000), kMaxFinalResults);
    body = MakeResponseBody(kResultError, requestId, responseId, failure);
    return true;
}

int CRequestResultStore::WaitForCompletion(const XStringA& responseId, unsigned timeoutMilliseconds,
                                           XStringA& body) const
{
    std::unique_lock<std::mutex> lock(m_mutexResults);
    // A missing entry ends the wait too: nothing would ever complete it.
    auto completed = [&] {
        const auto it = m_mapResult.find(responseId);
        return it == m_mapResult.end() ||
               (it->second->m_nResult != kResultReady && it->second->m_nResult != kResultProgress);
    };
    m_condUpdated.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), completed);
    const auto it = m_mapResult.find(responseId);
    if (it == m_mapResult.end()) return -1;
    body = it->second->m_strBody;
    return it->second->m_nResult;
}

void CRequestResultStore::MarkFinal(CRequestResult& entry, const XStringA& responseId, std::int64_t now)
{
    // A result stored again counts its age from the last store.
    ForgetFinal(entry);
    entry.m_bFinal = true;
    entry.m_nFinalTick = now;
    entry.m_itFinalOrder = m_listFinalOrder.insert(m_listFinalOrder.end(), responseId);
}

void CRequestResultStore::ForgetFinal(CRequestResult& entry)
{
    if (!entry.m_bFinal) return;
    m_listFinalOrder.erase(entry.m_itFinalOrder);
    entry.m_bFinal = false;
}

void CRequestResultStore::Erase(ResultMap::iterator it)
{
    ForgetFinal(*it->second);
    m_mapResult.erase(it);
}

void CRequestResultStore::DropStaleResults(std::int64_t now)
{
    while (!m_listFinalOrder.empty()) {
        const auto it = m_mapResult.find(m_listFinalOrder.front());
        const bool tooMany = static_cast<int>(m_listFinalOrder.size()) > kMaxFinalResults;
        if (!tooMany && now - it->second->m_nFinalTick <= kFinalResultLifetime) break;
        RememberExpired(it->first, it->second->m_strRequestId.ToInt());
        Erase(it);
    }
}

void CRequestResultStore::RememberExpired(const XStringA& responseId, int requestId)
{
    const std::uint64_t hash = HashOf(responseId);
    const auto [it, added] = m_mapExpired.insert_or_assign(hash, requestId);
    if (!added) return;
    m_dequeExpiredOrder.push_back(hash);
    if (m_dequeExpiredOrder.size() <= m_nMaxExpiredIds) return;
    m_mapExpired.erase(m_dequeExpiredOrder.front());
    m_dequeExpiredOrder.pop_front();
}
