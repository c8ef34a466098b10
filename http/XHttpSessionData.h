// The request being read on one connection of the HTTP server, kept with its session so that a
// client sending slowly holds up nobody: the manage thread feeds it as bytes come and goes back to
// its wait in between. The manage thread feeds it; the thread that removes the session reports a
// request left incomplete.
#pragma once

#include <atomic>
#include <mutex>

#include "XHttpRequest.h"
#include "XSessionData.h"

class XHttpSessionData : public XSessionData
{
public:
    explicit XHttpSessionData(int nHandle) { m_request.SetSession(nHandle); }

    // Manage thread: feeds the bytes. The request, once complete, is handed out and fed no more
    // (later bytes of the connection are not a second request).
    HttpParse Feed(const char* pData, int nLength);
    // Manage thread: true once, after the Feed that completed the headers (the body may still come).
    bool TakeHeadersReady();
    // Manage thread: the request has been answered before its body came; it is fed no more.
    void StopFeeding();
    // The request, for the manage thread: its headers once TakeHeadersReady was true, all of it once
    // Feed returned kComplete (it is not changed afterwards).
    XHttpRequest& GetRequest() { return m_request; }
    // The announced body length and the bytes received, for a trace line.
    void GetCounts(int* pnContentLength, int* pnReceived) const;

    // Traces a connection that ended in the middle of a request.
    void OnSessionRemoved() override;
    bool IsRequestComplete() const override { return m_bComplete.load(); }

private:
    // Guards the request while it is fed, against the report of a removal on another thread.
    mutable std::mutex m_mutexRequest;
    XHttpRequest m_request;
    bool m_bHandedOut = false;
    bool m_bHeadersReported = false;
    // Set with m_bHandedOut; read without the lock by the threads that look for sessions to close.
    std::atomic<bool> m_bComplete{false};
};
