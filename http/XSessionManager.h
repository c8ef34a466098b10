// Holds up to its limit of sessions (hundreds) and runs two threads for them. The manage thread waits in one
// poll() over every session and a wake descriptor, reads each session that has bytes (handing them on through
// the session's receive callback, so every request of the server is handled on this thread, one at
// a time), resumes the sessions that asked for it (after the ready ones of the same pass) and sends on
// the answers kept with sessions. It sleeps until a socket or the wake descriptor is ready: adding a
// session, queueing bytes to send, asking for a resume and removing a session wake it so that it waits
// again over the new set. The inactivity thread closes sessions idle longer than the time-out, kept
// connections idle between requests longer than the keep-alive time, and sessions whose request is not
// complete by its deadline however slowly its bytes come, checking once a second while there are
// sessions and sleeping without a timer while there are none.
// AddSession, RemoveSession, FindSession, CollectGivingWay and Wake are safe from any thread.
//
// Lock order: m_hLock before a session's m_mutexSend; m_mutexInact and m_mutexResume are taken alone.
// No callback or session close runs while m_hLock is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CEpollSet.h"
#include "CWakeEvent.h"
#include "XThread.h"

class XSession;
struct SocketReady;

class XSessionManager
{
public:
    // Called with the handle after a session has been removed.
    using ClosedCallback = void (*)(void* server, int handle);

    static constexpr int kDefaultMaxSession = 64;
    static constexpr std::int64_t kDefaultInactTimeout = 120000;
    static constexpr std::int64_t kDefaultRequestDeadline = 30000;
    static constexpr std::int64_t kDefaultKeepAliveTimeout = 5000;
    static constexpr unsigned kInactCheckPeriod = 1000;
    // The key of the wake descriptor in the readiness set (handles start at 1), and the most sockets one
    // wait hands over (the others stay ready for the next).
    static constexpr std::uint64_t kWakeKey = 0;
    static constexpr int kMaxReadyPerWait = 256;

    XSessionManager(int nIndex, ClosedCallback pfnClosed, void* pServer,
                    int nMaxSession = kDefaultMaxSession);
    // Shuts down first.
    virtual ~XSessionManager();
    XSessionManager(const XSessionManager&) = delete;
    XSessionManager& operator=(const XSessionManager&) = delete;

    // Starts the manage and inactivity threads: false when either cannot start.
    bool Start();
    // Refuses new sessions, stops both threads and removes every session, closing each. The manager
    // stays usable for threads that still hold one of its sessions (a late close finds nothing to
    // do), which is why its owner keeps it until the owner itself goes. Any number of times.
    void Shutdown();
    // False when the limit of sessions is reached or the manager is stopping.
    bool AddSession(const std::shared_ptr<XSession>& session);
    // Takes the session out, closes it and reports it to the server. Nothing for an unknown handle.
    void RemoveSession(int nHandle);
    std::shared_ptr<XSession> FindSession(int nHandle) const;
    // One session that gives way, and whether it is a kept connection idle between requests (those go
    // first).
    struct GivingWay
    {
        std::shared_ptr<XSession> session;
        bool bBetweenRequests = false;
    };
    // The sessions that give way to waiting clients, among those not busy with a request (a session
    // waiting for its answer never does): a kept connection idle between requests at once, and every
    // other one past its limit of silence, which is nUnusedLimit for a connection that has sent nothing
    // yet and nBegunLimit for one whose request has begun. They are appended to pGivingWay; the return
    // is the milliseconds until the next other one will be past its limit, or -1 when no other session
    // qualifies.
    std::int64_t CollectGivingWay(std::int64_t nBegunLimit, std::int64_t nUnusedLimit,
                                  std::vector<GivingWay>* pGivingWay) const;
    int GetCount() const { return m_nCount.load(); }
    // Makes the manage thread leave its wait and look at the stop flag. Nothing on the manage thread
    // itself.
    void Wake();
    // Milliseconds of silence after which a session is closed.
    void SetInactTimeout(std::int64_t nMilliseconds) { m_dwInactTimeout = nMilliseconds; }
    // Milliseconds from a request's first byte by which the whole request must have come.
    void SetRequestDeadline(std::int64_t nMilliseconds) { m_dwRequestDeadline = nMilliseconds; }
    // Milliseconds a kept connection may stay idle between requests.
    void SetKeepAliveTimeout(std::int64_t nMilliseconds) { m_dwKeepAliveTimeout = nMilliseconds; }

private:
    static unsigned ManageThreadProc(void* argument);
    static unsigned InactThreadProc(void* argument);
    void ManageThreadLoop();
    void WaitAndServe();
    void ServeSession(const std::shared_ptr<XSession>& session, const SocketReady& ready);
    // Any thread: the session of the handle is to be resumed on the manage thread.
    void QueueResume(int nHandle);
    // Manage thread: resumes the sessions queued before this look.
    void ServeResumes();
    // Changes what the session's socket is watched for.
    void Watch(int fd, int nHandle, bool bRead, bool bWrite);
    void InactThreadLoop();
    void CheckInactTime();

    const int m_nIndex;
    const int m_nMaxSession;

    // Guards the handles in the order they were added and the sessions by handle.
    mutable std::mutex m_hLock;
    std::vector<int> m_arrSocket;
    std::map<int, std::shared_ptr<XSession>> m_mapSession;
    std::atomic<int> m_nCount{0};
    bool m_bAccepting = true;

    XThread m_ManageThread;
    XThread m_InactThread;
    CWakeEvent m_wake;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bInactEnded{false};
    std::atomic<std::int64_t> m_dwInactTimeout{kDefaultInactTimeout};
    std::atomic<std::int64_t> m_dwRequestDeadline{kDefaultRequestDeadline};
    std::atomic<std::int64_t> m_dwKeepAliveTimeout{kDefaultKeepAliveTimeout};

    // Guards the stop request of the inactivity thread, which waits on m_condInact.
    std::mutex m_mutexInact;
    std::condition_variable m_condInact;
    bool m_bInactStop = false;

    ClosedCallback m_pfnClosed;
    void* m_pServer;

    // Every session by its handle, and the wake descriptor by key 0.
    CEpollSet m_epoll;
    // Manage thread only: the sockets one wait found ready.
    std::vector<CEpollSet::Ready> m_ready;

    // Guards the handles of the sessions to resume, in the order asked.
    std::mutex m_mutexResume;
    std::vector<int> m_arrResume;
    // Manage thread only: the handles being resumed in this pass.
    std::vector<int> m_arrResuming;
};
