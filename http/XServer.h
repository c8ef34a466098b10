// A TCP server on one port, on this computer's loopback addresses (127.0.0.1 and ::1) or on every
// address: the listen thread accepts connections and hands each, as an XSession, to the session
// manager, whose thread reads them all. At the session limit (a setting, bounded by the process's
// descriptor limit) it stops accepting: new connections wait in the listen backlog until a session
// ends, and when clients wait, one session gives way for each: first kept connections idle between
// requests, then sessions still reading their request and past their limit of silence (the
// longest-silent first); a connection that has sent nothing yet gives way after a short silence, one in
// the middle of its request after a longer one. A request must also be complete within a deadline, and
// a kept connection idle between requests is closed after the keep-alive time. It knows nothing of
// HTTP: it calls its hooks when a connection is offered (Accepted, listen thread), when bytes have
// arrived or a session was resumed (ReceiveCompleted, ReceiveResumed, manage thread) and when a session
// is gone (Disconnected, on the thread that removed it). StartUp and Stop belong to the owner's thread; Send,
// Disconnect, FindSession and GetPeerAddress are safe from any thread, so an answer can be sent on a
// still-open connection later, from another thread.
//
// A handle names one connection for the whole life of the server and is never given to a second
// one, so an answer sent late on a handle whose client has gone cannot reach a newer client.
//
// A class that overrides the hooks calls Stop in its own destructor, so that no hook runs on a
// half-destroyed object. Lock order: m_hManagerLock before a manager's lock; m_mutexAccepting alone.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "CListenSocket.h"
#include "CWakeEvent.h"
#include "XSession.h"
#include "XSessionManager.h"
#include "XStringAList.h"
#include "XThread.h"

class XServer : public XThread
{
public:
    // The limit on sessions of the whole server unless SetMaxSession changes it.
    static constexpr int kDefaultMaxSession = 512;
    // Descriptors kept for everything else of the process (files, printer ports, the listen sockets,
    // sessions closed but not yet released) when the descriptor limit bounds the sessions.
    static constexpr int kReservedDescriptors = 128;
    // How long a session in the middle of its request may have been silent before it is closed for a
    // waiting client.
    static constexpr std::int64_t kDefaultCrowdedIdleLimit = 5000;
    // The same for a connection that has sent nothing yet: long enough for a client that connected to
    // send its request and for the manage thread to read it.
    static constexpr std::int64_t kDefaultCrowdedUnusedLimit = 200;

    XServer();
    ~XServer() override;

    // Listens on the port (0 picks a free one, see GetPort) on IPv4 and, where the system has it, IPv6,
    // either on the loopback addresses only or on every address: 0 on success or when already started,
    // -1 when another process listens there or the IPv4 socket cannot be opened.
    int StartUp(int nPort, ListenScope scope = ListenScope::kLoopback);
    // Stops listening, then closes every session and ends the threads.
    void Stop();
    // Stops listening only: new connections are refused, the sessions open stay served until Stop.
    void StopListening();

    // Sends through the session: the bytes accepted (sent, or kept to be sent in order), 0 when there
    // is no such session, -1 when its connection has failed.
    int Send(int nHandle, const void* pData, int nLength);
    // Closes the session once what was given to Send has gone out (with a shutdown first when
    // graceful).
    void Disconnect(int nHandle, bool bGraceful);
    std::shared_ptr<XSession> FindSession(int nHandle) const;
    // "address:port" of the peer ("[address]:port" for IPv6), also inside Accepted; empty for an unknown
    // handle.
    XStringA GetPeerAddress(int nHandle) const;

    bool IsStarted() const { return m_bStarted.load(); }
    // The port listened on (the one the system picked for 0), 0 when not listening.
    int GetPort() const { return m_nBoundPort.load(); }
    int GetSessionCount() const;
    // The most sessions held at once: asked for before StartUp (at least 1), and once started what the
    // descriptor limit allowed of it.
    void SetMaxSession(int nCount) { m_nMaxSessionWanted = nCount > 0 ? nCount : 1; }
    int GetMaxSession() const { return m_nMaxSession.load(); }
    // The addresses listened on ("127.0.0.1", "::1", ...), empty when not listening.
    XStringAList GetListenAddresses() const;
    // Milliseconds of silence after which a session is closed (120 s unless changed before StartUp).
    void SetInactTimeout(std::int64_t nMilliseconds) { m_dwInactTimeout = nMilliseconds; }
    // Milliseconds from a request's first byte by which it must be whole (30 s unless changed before
    // StartUp).
    void SetRequestDeadline(std::int64_t nMilliseconds) { m_dwRequestDeadline = nMilliseconds; }
    // Milliseconds of silence after which a session reading its request gives way to a waiting client
    // when the server is full (5 s unless changed); the second for a connection that has sent nothing.
    void SetCrowdedIdleLimit(std::int64_t nMilliseconds) { m_dwCrowdedIdleLimit = nMilliseconds; }
    void SetCrowdedUnusedLimit(std::int64_t nMilliseconds) { m_dwCrowdedUnusedLimit = nMilliseconds; }
    // Milliseconds a kept connection may stay idle between requests before it is closed (5 s unless
    // changed before StartUp).
    void SetKeepAliveTimeout(std::int64_t nMilliseconds) { m_dwKeepAliveTimeout = nMilliseconds; }
    std::int64_t GetKeepAliveTimeout() const { return m_dwKeepAliveTimeout.load(); }
    // True from the moment listening stops (StopListening or Stop) until the next StartUp.
    bool IsListeningStopped() const { return m_bStopListen.load(); }

protected:
    // Listen thread, before the connection becomes a session: false refuses it.
    virtual bool Accepted(int nHandle);
    // After the session of the handle has been removed.
    virtual void Disconnected(int nHandle);
    // Manage thread: bytes that arrived on the session.
    virtual void ReceiveCompleted(XSession& session, const char* pData, int nLength);
    // Manage thread: the session is resumed, as the layer above asked (XSession::AskResume).
    virtual void ReceiveResumed(XSession& session);
    // Listen thread: what the layer above keeps with a new session; nothing by default.
    virtual std::unique_ptr<XSessionData> MakeSessionData(int nHandle);
    // Any thread: a session has become one that gives way at once (a kept connection between
    // requests), so a client waiting at the session limit may have its place now.
    void OfferPlaceWhenFull();

private:
    static unsigned ListenThreadProc(void* argument);
    static void OnSessionClosed(void* server, int nHandle);
    static void OnSessionReceive(void* context, XSession& session, const char* pData, int nLength);
    bool InitListenSockets(ListenScope scope);
    // The session limit the descriptor limit allows of the one asked for (raising that limit if needed).
    int BoundedMaxSession() const;
    // REQUIRES: m_mutexStart held.
    void EndListening();
    void ListenThreadLoop();
    // Accepts the connections that wait on the socket while there is room; false when accepting must
    // pause (out of descriptors).
    bool AcceptWaiting(const CListenSocket& listenSocket);
    bool IsFull() const { return GetSessionCount() >= m_nMaxSession.load(); }
    // How many connections wait in the backlogs.
    int GetWaitingClientCount() const;
    // The server is full and clients wait: closes, for each waiting client, a session reading a request
    // that is past its limit of silence (the longest-silent first) and returns 0; else the milliseconds
    // until one will be, or -1 when no session qualifies (then only a session's end makes room).
    int MakeRoomForWaitingClient(int nWaiting);
    void AcceptOne(int fd, const XStringA& address, int nPort);
    bool AddSessionManager(const std::shared_ptr<XSession>& session);
    void DestroyManagers();

    std::atomic<bool> m_bStarted{false};
    int m_nPort = 0;
    std::atomic<int> m_nBoundPort{0};
    int m_nMaxSessionWanted = kDefaultMaxSession;
    std::atomic<int> m_nMaxSession{kDefaultMaxSession};
    std::atomic<std::int64_t> m_dwInactTimeout{XSessionManager::kDefaultInactTimeout};
    std::atomic<std::int64_t> m_dwRequestDeadline{XSessionManager::kDefaultRequestDeadline};
    std::atomic<std::int64_t> m_dwKeepAliveTimeout{XSessionManager::kDefaultKeepAliveTimeout};
    std::atomic<std::int64_t> m_dwCrowdedIdleLimit{kDefaultCrowdedIdleLimit};
    std::atomic<std::int64_t> m_dwCrowdedUnusedLimit{kDefaultCrowdedUnusedLimit};

    // IPv4, then IPv6 (not open where the system has no IPv6).
    CListenSocket m_arrListenSocket[2];
    // Wakes the listen thread: for a stop, and when a session ends (room for a waiting client).
    CWakeEvent m_hListenEvent;
    XThread m_ListenThread;
    std::atomic<bool> m_bStopListen{true};
    std::atomic<bool> m_bListenEnded{false};
    std::atomic<int> m_nSessionCount{0};
    std::atomic<int> m_nNextHandle{0};

    // Serialises StartUp and Stop, and guards the listen sockets' opening and closing.
    mutable std::mutex m_mutexStart;

    // Guards the manager array and the managers of earlier runs, which are shut down but kept until
    // the server goes, so that a thread still holding one of their sessions never meets a freed one.
    mutable std::mutex m_hManagerLock;
    std::vector<std::unique_ptr<XSessionManager>> m_arrManager;
    std::vector<std::unique_ptr<XSessionManager>> m_arrRetired;

    // Guards the connection being offered to Accepted, so GetPeerAddress can name its peer.
    mutable std::mutex m_mutexAccepting;
    int m_nAcceptingHandle = 0;
    XStringA m_strAcceptingPeer;
};
