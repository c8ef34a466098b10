#include "XHttpSessionData.h"

#include "Trace.h"

HttpParse XHttpSessionData::Feed(const char* pData, int nLength)
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_bHandedOut) return HttpParse::kIncomplete;
    const HttpParse outcome = m_request.Append(pData, nLength);
    if (outcome == HttpParse::kComplete) {
        m_bHandedOut = true;
        m_bComplete = true;
    }
    return outcome;
}

bool XHttpSessionData::TakeHeadersReady()
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_bHeadersReported || !m_request.HasHeaders()) return false;
    m_bHeadersReported = true;
    return true;
}

void XHttpSessionData::StopFeeding()
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    m_bHandedOut = true;
    m_bComplete = true;
}

void XHttpSessionData::GetCounts(int* pnContentLength, int* pnReceived) const
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    *pnContentLength = m_request.GetContentLength();
    *pnReceived = static_cast<int>(m_request.GetReceivedBytes());
}

void XHttpSessionData::OnSessionRemoved()
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_bHandedOut || m_request.GetOutcome() != HttpParse::kIncomplete || m_request.GetReceivedBytes() == 0)
        return;
    TRACE_ERROR("XHttpServer::ReceiveCompleted", "Invalid Http Request. Content-Length : %d, readBytes : %d",
                m_request.GetContentLength(), static_cast<int>(m_request.GetReceivedBytes()));
}
