#include "XHttpSessionData.h"

#include "SecureWipe.h"
#include "Trace.h"
#include "XSession.h"

XHttpSessionData::~XHttpSessionData()
{
    WipeHeld();
}

HttpParse XHttpSessionData::Feed(XSession& session, const char* pData, int nLength)
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_phase == Phase::kStopped || nLength <= 0) return HttpParse::kIncomplete;
    if (m_phase != Phase::kReading) {
        // The next request came before this one's answer went out: it waits its turn.
        Hold(session, pData, static_cast<std::size_t>(nLength));
        return HttpParse::kIncomplete;
    }
    int nConsumed = 0;
    const HttpParse outcome = FeedRequest(session, pData, nLength, &nConsumed);
    if (outcome == HttpParse::kComplete && nConsumed < nLength)
        Hold(session, pData + nConsumed, static_cast<std::size_t>(nLength - nConsumed));
    return outcome;
}

HttpParse XHttpSessionData::FeedHeld(XSession& session)
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_phase != Phase::kResuming) return HttpParse::kIncomplete;
    m_phase = Phase::kReading;
    m_bComplete = false;
    const std::size_t nStart = m_nHeldStart;
    const std::size_t nCount = HeldCount();
    session.RestartRequestClock(nCount > 0);
    // Fed from where they lie: what follows a complete request stays held without being copied.
    int nConsumed = 0;
    const HttpParse outcome =
        FeedRequest(session, m_strHeld.data() + nStart, static_cast<int>(nCount), &nConsumed);
    m_nHeldStart = nStart + static_cast<std::size_t>(nConsumed);
    if (HeldCount() == 0) WipeHeld();
    if (m_phase == Phase::kReading && m_request.GetReceivedBytes() == 0) m_bBetweenRequests = true;
    if (HeldCount() < kMaxHeldBytes) PauseReading(session, false);
    return outcome;
}

HttpParse XHttpSessionData::FeedRequest(XSession& session, const char* pData, int nLength, int* pnConsumed)
{
    *pnConsumed = 0;
    if (m_bResetDue) BeginNextRequest();
    int nSkipped = 0;
    if (m_request.GetReceivedBytes() == 0) {
        // A client may end a request with a line end more than it announced; between requests it is no
        // request of its own.
        while (m_bAnsweredOne && nSkipped < nLength && (pData[nSkipped] == '\r' || pData[nSkipped] == '\n'))
            ++nSkipped;
        *pnConsumed = nSkipped;
        if (nSkipped == nLength) return HttpParse::kIncomplete;
        m_bBetweenRequests = false;
        // The bytes may have been read before the last answer restarted the clock.
        if (session.GetFirstReceived() == 0) session.RestartRequestClock(true);
    }
    int nUsed = 0;
    const HttpParse outcome = m_request.Append(pData + nSkipped, nLength - nSkipped, &nUsed);
    *pnConsumed = nSkipped + nUsed;
    if (outcome == HttpParse::kComplete) {
        m_phase = Phase::kAnswering;
        m_bComplete = true;
    }
    return outcome;
}

void XHttpSessionData::Hold(XSession& session, const char* pData, std::size_t nLength)
{
    // The held bytes are moved only here, between feeds, never while they are fed.
    if (m_nHeldStart > 0) {
        SecureWipe(m_strHeld.data(), m_nHeldStart);
        m_strHeld.erase(0, m_nHeldStart);
        m_nHeldStart = 0;
    }
    m_strHeld.append(pData, nLength);
    if (HeldCount() >= kMaxHeldBytes) PauseReading(session, true);
}

void XHttpSessionData::PauseReading(XSession& session, bool bPause)
{
    if (m_bReadPaused == bPause) return;
    m_bReadPaused = bPause;
    // Under the lock, so the session's reading follows the changes in their order.
    session.PauseReading(bPause);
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
    m_phase = Phase::kStopped;
    m_bComplete = true;
    m_bBetweenRequests = false;
    WipeHeld();
}

void XHttpSessionData::GetCounts(int* pnContentLength, int* pnReceived) const
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    *pnContentLength = m_request.GetContentLength();
    *pnReceived = static_cast<int>(m_request.GetReceivedBytes());
}

void XHttpSessionData::GetAnswerForm(bool* pbKeep, bool* pbSayKeepAlive) const
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    *pbKeep = m_phase == Phase::kAnswering && !m_request.WantsClose();
    *pbSayKeepAlive = *pbKeep && m_request.IsHttp10KeepAlive();
}

bool XHttpSessionData::FinishAnswer(XSession& session)
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_phase != Phase::kAnswering) return false;
    m_bAnsweredOne = true;
    m_bResetDue = true;
    session.RestartRequestClock(false);
    // A client that does not read its answers gets no further ones: its next request waits until
    // this answer is sent.
    const bool bAnswerWaits = session.ResumeWhenSent();
    if (bAnswerWaits) PauseReading(session, true);
    if (HeldCount() > 0 || m_bReadPaused) {
        m_phase = Phase::kResuming;
        return !bAnswerWaits;
    }
    m_phase = Phase::kReading;
    m_bComplete = false;
    m_bBetweenRequests = true;
    return false;
}

void XHttpSessionData::BeginNextRequest()
{
    m_request.Reset();
    m_bHeadersReported = false;
    m_bResetDue = false;
}

void XHttpSessionData::WipeHeld()
{
    SecureWipe(m_strHeld.data(), m_strHeld.size());
    std::string().swap(m_strHeld);
    m_nHeldStart = 0;
}

void XHttpSessionData::OnSessionRemoved()
{
    std::lock_guard<std::mutex> lock(m_mutexRequest);
    if (m_phase != Phase::kReading || m_bResetDue || m_request.GetOutcome() != HttpParse::kIncomplete ||
        m_request.GetReceivedBytes() == 0)
        return;
    TRACE_ERROR("XHttpServer::ReceiveCompleted", "Invalid Http Request. Content-Length : %d, readBytes : %d",
                m_request.GetContentLength(), static_cast<int>(m_request.GetReceivedBytes()));
}
