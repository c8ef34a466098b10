#include "CRequestResultStore.h"

#include <chrono>

#include "TickCount.h"

CRequestResultStore::CRequestResultStore(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&GetTickCountMs))
{}

void CRequestResultStore::SetFinalListener(FinalListener listener)
{
    m_finalListener = std::move(listener);
}

bool CRequestResultStore::Register(const XStringA& logicalName, const XStringA& requestIdText,
                                   const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    DropStaleResults(m_clock());
    auto& entry = m_mapResult[responseId];
    if (entry) return false;
    entry = std::make_unique<CRequestResult>(logicalName, requestIdText);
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
    if (becameFinal && m_finalListener) m_finalListener();
    return true;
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

int CRequestResultStore::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    return static_cast<int>(m_mapResult.size());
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
        Erase(it);
    }
}
