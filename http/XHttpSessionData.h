// The requests of one connection of the HTTP server, read one after another, kept with its session so
// that a client sending slowly holds up nobody: the manage thread feeds the request being read as bytes
// come and goes back to its wait in between. While a request is answered, bytes of the next one that
// have already come (a client that sends requests without waiting for answers) are held back, up to a
// bound beyond which the session's reading pauses; the next request is read from them once the answer
// is out, and once it has been sent (a client that does not read its answers is not given more). The
// manage thread feeds; any thread finishes an answer; the thread that removes the session reports a
// request left incomplete. Lock order: m_mutexRequest before the session's own locks.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "XHttpRequest.h"
#include "XSessionData.h"

class XSession;

class XHttpSessionData : public XSessionData
{
public:
    // Bytes held back while a request is answered before reading pauses (a read adds at most
    // XSession::kMaxReadPerWake beyond).
    static constexpr std::size_t kMaxHeldBytes = XHttpRequest::kMaxHeaderBytes;

    explicit XHttpSessionData(int nHandle) { m_request.SetSession(nHandle); }
    ~XHttpSessionData() override;

    // Manage thread: feeds bytes that arrived to the request being read, or holds them back while one
    // is answered (the outcome is then kIncomplete).
    HttpParse Feed(XSession& session, const char* pData, int nLength);
    // Manage thread, once the answer of a request is out and the session was resumed for it: begins the
    // next request with the bytes held back, and lets reading go on.
    HttpParse FeedHeld(XSession& session);
    // Manage thread: true once, after the Feed that completed the headers (the body may still come).
    bool TakeHeadersReady();
    // Manage thread: the request has been refused, and the connection closes; it is fed no more.
    void StopFeeding();
    // The request, for the manage thread: its headers once TakeHeadersReady was true, all of it once
    // Feed returned kComplete (it is not changed until its answer is finished).
    XHttpRequest& GetRequest() { return m_request; }
    // The announced body length and the bytes received, for a trace line.
    void GetCounts(int* pnContentLength, int* pnReceived) const;

    // Any thread: how the answer of the request being answered ends the exchange: *pbKeep when the
    // connection stays open for the next request, *pbSayKeepAlive when the answer must say so (HTTP/1.0).
    void GetAnswerForm(bool* pbKeep, bool* pbSayKeepAlive) const;
    // Any thread, after the answer of the complete request has been handed to the session: the next
    // request may begin. True when the session must be resumed now to read on (bytes are held back or
    // reading paused); when the answer still waits to be sent, the session resumes once it is.
    bool FinishAnswer(XSession& session);

    // Traces a connection that ended in the middle of a request.
    void OnSessionRemoved() override;
    bool IsRequestComplete() const override { return m_bComplete.load(); }
    bool IsBetweenRequests() const override { return m_bBetweenRequests.load(); }

private:
    enum class Phase {
        kReading,    // a request is being read (or none has begun)
        kAnswering,  // the request is complete and waits for its answer
        kResuming,   // the answer is out; the manage thread is to read on from the held bytes
        kStopped,    // refused: the connection closes
    };

    // REQUIRES: m_mutexRequest held. Feeds the request being read; *pnConsumed gets how many of the
    // bytes it took (fewer than all only when they complete it).
    HttpParse FeedRequest(XSession& session, const char* pData, int nLength, int* pnConsumed);
    // REQUIRES: m_mutexRequest held. Adds bytes to the held ones, pausing reading past the bound.
    void Hold(XSession& session, const char* pData, std::size_t nLength);
    // REQUIRES: m_mutexRequest held. Pauses or restarts the session's reading.
    void PauseReading(XSession& session, bool bPause);
    std::size_t HeldCount() const { return m_strHeld.size() - m_nHeldStart; }
    // REQUIRES: m_mutexRequest held. Forgets the answered request, to read the next.
    void BeginNextRequest();
    void WipeHeld();

    // Guards everything below but the atomics: the manage thread feeds while another answers, and the
    // report of a removal may come on a third.
    mutable std::mutex m_mutexRequest;
    XHttpRequest m_request;
    Phase m_phase = Phase::kReading;
    bool m_bHeadersReported = false;
    // The request answered last is still in m_request, to be forgotten before the next is fed.
    bool m_bResetDue = false;
    bool m_bAnsweredOne = false;
    bool m_bReadPaused = false;
    // Bytes that came after the request being answered; those before m_nHeldStart are fed already.
    std::string m_strHeld;
    std::size_t m_nHeldStart = 0;
    // Read without the lock by the threads that look for sessions to close.
    std::atomic<bool> m_bComplete{false};
    std::atomic<bool> m_bBetweenRequests{false};
};
