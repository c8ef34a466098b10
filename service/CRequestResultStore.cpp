#include "CRequestResultStore.h"

#include <chrono>

void CRequestResultStore::Register(const XStringA& logicalName, const XStringA& requestIdText,
                                   const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexResults);
    auto& entry = m_mapResult[responseId];
    if (!entry) entry = std::make_unique<CRequestResult>(logicalName, requestIdText);
}

bool CRequestResultStore::Update(const XStringA& responseId, int code, const XStringA& body)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        const auto it = m_mapResult.find(responseId);
        if (it == m_mapResult.end()) return false;
        it->second->m_nResult = code;
        it->second->m_strBody = body;
    }
    m_condUpdated.notify_all();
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

void CRequestResultStore::Remove(const XStringA& responseId)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResults);
        m_mapResult.erase(responseId);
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
