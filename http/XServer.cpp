/*
 * Runs a TCP server around one listen thread. StartUp creates a session manager, opens the
 * listening sockets and starts the thread, which accepts connections, asks Accepted about each and
 * hands the session to a manager; received bytes and closes come back through the static callbacks
 * to the virtual hooks. When the server is full, the thread leaves clients in the backlog and
 * closes idle sessions to make room. m_mutexStart orders starting and stopping, m_hManagerLock
 * guards the manager array, and m_hListenEvent wakes the listen thread when a place may be free or
 * it has to stop.
 */
#include "XServer.h"

#include <algorithm>
#include <cerrno>

#include "CSocketPoller.h"
#include "CTraceBatch.h"
#include "DescriptorLimit.h"
#include "TcpPortOwner.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

// How long accepting pauses when the process is out of descriptors, instead of spinning on a
// connection it cannot take.
constexpr int kAcceptPauseMs = 100;

// "address:port", with an IPv6 address in brackets ("[::1]:5000").
XStringA PeerText(const XStringA& address, int nPort)
{
    XStringA peer;
    peer.Format(address.Find(":") >= 0 ? "[%@]:%d" : "%@:%d", address, nPort);
    return peer;
}

}  // namespace

XServer::XServer()
{
    m_ListenThread.SetName("m_ListenThread");
    m_ListenThread.SetThreadProc(ListenThreadProc, this);
    if (!m_hListenEvent.IsValid()) TRACE_ERROR("XServer::XServer", "fail to WSAStartup");
}

XServer::~XServer()
{
    // Virtual calls made from here reach only the base hooks, so a derived class that wants its
    // own Disconnected called has to stop the server in its own destructor, as XHttpServer does.
    Stop();
}

// Returns 0 on success and -1 on failure, after undoing what was begun. On a server already
// running it also returns 0, and the port and scope passed are ignored.
int XServer::StartUp(int nPort, ListenScope scope)
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    if (m_bStarted.load()) return 0;
    m_bStarted = true;
    XStringA owner;
    // Port 0 lets the system choose a free port, so there is no owner to look for;
    // InitListenSockets reads back the port it got.
    if (nPort != 0 && FindTcpPortListener(nPort, &owner)) {
        TRACE_ERROR("XServer::StartUp", "port inuse another process %s.", owner.GetBuffer());
        m_bStarted = false;
        return -1;
    }
    // The listen thread of an earlier run may have ended by itself; it is joined before a new one.
    m_ListenThread.Join();
    m_nPort = nPort;
    m_nMaxSession = BoundedMaxSession();
    auto manager = std::make_unique<XSessionManager>(0, OnSessionClosed, this, m_nMaxSession.load());
    // The limits are copied into the manager before it starts, so it does not run with other
    // values first.
    manager->SetInactTimeout(m_dwInactTimeout.load());
    manager->SetRequestDeadline(m_dwRequestDeadline.load());
    manager->SetKeepAliveTimeout(m_dwKeepAliveTimeout.load());
    const bool bManagerStarted = manager->Start();
    {
        std::lock_guard<std::mutex> managers(m_hManagerLock);
        m_arrManager.push_back(std::move(manager));
    }
    if (!bManagerStarted || !InitListenSockets(scope)) {
        DestroyManagers();
        m_bStarted = false;
        return -1;
    }
    // An earlier EndListening leaves the stop flag set. It must be cleared before the thread
    // starts, or the new loop would end at its first test.
    m_bStopListen = false;
    m_bListenEnded = false;
    m_hListenEvent.Reset();
    if (!m_ListenThread.Start()) {
        for (CListenSocket& listenSocket : m_arrListenSocket) listenSocket.Close();
        m_nBoundPort = 0;
        DestroyManagers();
        m_bStarted = false;
        return -1;
    }
    return 0;
}

int XServer::BoundedMaxSession() const
{
    const int nWanted = m_nMaxSessionWanted;
    const int nLimit = RaiseDescriptorLimit(nWanted + kReservedDescriptors);
    // Some descriptors are kept back for uses other than sessions: with 1000 wanted and a limit of
    // 600 + kReservedDescriptors, 600 sessions are allowed. The floor of 1 holds even when the
    // limit does not cover the reserve.
    const int nAllowed = std::max(1, std::min(nWanted, nLimit - kReservedDescriptors));
    if (nAllowed < nWanted)
        TRACE_ERROR("XServer::StartUp", "session limit %d lowered to %d: the process may open %d descriptors",
                    nWanted, nAllowed, nLimit);
    return nAllowed;
}

bool XServer::InitListenSockets(ListenScope scope)
{
    constexpr const char* kOperation = "XServer::InitListenSocket";
    if (!m_hListenEvent.IsValid()) {
        TRACE_ERROR(kOperation, "WSACreateEvent fail");
        return false;
    }
    const auto stepWord = [](ListenStep step) {
        if (step == ListenStep::kBind) return "bind";
        if (step == ListenStep::kListen) return "listen";
        if (step == ListenStep::kNonBlocking) return "ioctlsocket";
        return "socket";
    };
    ListenStep step = ListenStep::kNone;
    // Slot 0 is IPv4 and must open; slot 1 is IPv6 and may fail without failing the start.
    if (m_arrListenSocket[0].Open(m_nPort, scope, false, &step) != 0) {
        TRACE_ERROR(kOperation, "%s", stepWord(step));
        return false;
    }
    m_nBoundPort = m_arrListenSocket[0].GetPort();
    // IPv6 on the port IPv4 got. A system without IPv6 (or whose IPv6 port is taken) is served on IPv4.
    const int error = m_arrListenSocket[1].Open(m_nBoundPort.load(), scope, true, &step);
    if (error != 0)
        TRACE_ERROR(kOperation, "no IPv6 listening socket (%s, error %d): listening on IPv4 only",
                    stepWord(step), -error);
    return true;
}

XStringAList XServer::GetListenAddresses() const
{
    XStringAList addresses;
    std::lock_guard<std::mutex> lock(m_mutexStart);
    for (const CListenSocket& listenSocket : m_arrListenSocket) {
        if (listenSocket.IsOpen()) addresses.Add(listenSocket.GetAddressText());
    }
    return addresses;
}

// Listening ends first, so no new session can be added while the managers shut down.
void XServer::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    EndListening();
    DestroyManagers();
    m_bStarted = false;
}

// The managers are left alone, so connections already taken go on being served.
void XServer::StopListening()
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    EndListening();
}

void XServer::EndListening()
{
    // The flag is set before the signal: a thread woken first could find it still false, reset the
    // event and wait again with no limit. Callers hold m_mutexStart through the join, so code on
    // the listen thread, Accepted included, must not take that mutex.
    m_bStopListen = true;
    m_hListenEvent.Signal();
    m_ListenThread.Quit();
    m_ListenThread.Join();
    // Only after the join, because the loop polls these descriptors.
    for (CListenSocket& listenSocket : m_arrListenSocket) listenSocket.Close();
    m_nBoundPort = 0;
}

void XServer::DestroyManagers()
{
    // The managers leave the array first and are shut down outside the lock: their sessions call
    // Disconnected, which may look sessions up.
    std::vector<XSessionManager*> managers;
    {
        std::lock_guard<std::mutex> lock(m_hManagerLock);
        for (auto& manager : m_arrManager) {
            // Ownership moves to m_arrRetired, so the raw pointers stay valid for the Shutdown
            // calls below. From here on FindSession no longer finds these sessions.
            managers.push_back(manager.get());
            m_arrRetired.push_back(std::move(manager));
        }
        m_arrManager.clear();
    }
    for (XSessionManager* manager : managers) manager->Shutdown();
}

unsigned XServer::ListenThreadProc(void* argument)
{
    static_cast<XServer*>(argument)->ListenThreadLoop();
    return 0;
}

void XServer::ListenThreadLoop()
{
    constexpr const char* kOperation = "XServer::ListenThreadLoop";
    TRACE(kOperation, "Start TCP Server. listen port : %d", m_nPort);
    CSocketPoller poller;
    while (!m_bStopListen.load()) {
        // Cleared before the session count is looked at, so a session that ends after the look wakes
        // the wait below.
        m_hListenEvent.Reset();
        // Tested again because the Reset above may have erased the signal of a stop requested
        // since the loop condition was read.
        if (m_bStopListen.load()) break;
        // While the server is full, new connections stay in the backlog. With one waiting, the wait
        // lasts until a session ends or a silent one may be closed for it; without, until one comes.
        int nTimeout = -1;
        bool bWatchListen = true;
        const int nWaiting = IsFull() ? GetWaitingClientCount() : 0;
        if (nWaiting > 0) {
            nTimeout = MakeRoomForWaitingClient(nWaiting);
            // 0 means that sessions were closed for the waiting clients, so the count is taken
            // afresh.
            if (nTimeout == 0) continue;
            // A socket with clients in its backlog stays readable; watching it while full would
            // end each wait at once and spin.
            bWatchListen = false;
        }
        poller.Clear();
        poller.Add(m_hListenEvent.GetFd(), false);
        const CListenSocket* watched[2] = {};
        int nWatched = 0;
        for (const CListenSocket& listenSocket : m_arrListenSocket) {
            if (!bWatchListen || !listenSocket.IsOpen()) continue;
            poller.Add(listenSocket.GetFd(), false);
            watched[nWatched++] = &listenSocket;
        }
        const int ready = poller.Wait(nTimeout);
        if (ready < 0) {
            TRACE_ERROR(kOperation, "WSAWaitForMultipleEvents error");
            continue;
        }
        if (m_bStopListen.load()) break;
        bool bBroken = false;
        bool bPause = false;
        for (int i = 0; i < nWatched; ++i) {
            // The event was added first and has index 0, so watched[i] is the poller's entry i +
            // 1.
            const SocketReady listen = poller.Result(i + 1);
            if (listen.bError) {
                TRACE_ERROR(kOperation, "handle : %d,  FD_CLOSE Event error=%d", watched[i]->GetFd(), EBADF);
                bBroken = true;
            } else if (listen.bReadable && !AcceptWaiting(*watched[i])) {
                bPause = true;
            }
        }
        if (bBroken) break;
        // Waits on the event alone, so a stop or a closed session cuts the pause short.
        if (bPause) {
            poller.Clear();
            poller.Add(m_hListenEvent.GetFd(), false);
            poller.Wait(kAcceptPauseMs);
        }
    }
    // Also reached when a listening socket broke, with nobody having called Stop; clearing the
    // flag lets StartUp run again.
    m_bStarted = false;
    m_bListenEnded = true;
    TRACE(kOperation, "Server Listen %d thread end", m_nPort);
}

// Sums both sockets. An uncounted socket adds at most one, so 3 on IPv4 and a readable, uncounted
// IPv6 socket give 4.
int XServer::GetWaitingClientCount() const
{
    int nWaiting = 0;
    CSocketPoller poller;
    for (const CListenSocket& listenSocket : m_arrListenSocket) {
        if (!listenSocket.IsOpen()) continue;
        const int nCount = listenSocket.GetWaitingCount();
        if (nCount >= 0) {
            nWaiting += nCount;
        } else {
            // The system does not count them: a readable socket has at least one.
            poller.Clear();
            poller.Add(listenSocket.GetFd(), false);
            if (poller.Wait(0) > 0 && poller.Result(0).bReadable) ++nWaiting;
        }
    }
    return nWaiting;
}

// Returns 0 after closing sessions, otherwise the milliseconds until one may be closed, or -1 when
// no manager names a time. Manager waits of 4000, -1 and 1500 give 1500.
int XServer::MakeRoomForWaitingClient(int nWaiting)
{
    std::vector<XSessionManager::GivingWay> givingWay;
    std::int64_t nNextWait = -1;
    const std::int64_t nBegunLimit = m_dwCrowdedIdleLimit.load();
    const std::int64_t nUnusedLimit = m_dwCrowdedUnusedLimit.load();
    {
        std::lock_guard<std::mutex> lock(m_hManagerLock);
        for (const auto& manager : m_arrManager) {
            const std::int64_t nWait = manager->CollectGivingWay(nBegunLimit, nUnusedLimit, &givingWay);
            if (nWait >= 0 && (nNextWait < 0 || nWait < nNextWait)) nNextWait = nWait;
        }
    }
    if (givingWay.empty()) return static_cast<int>(nNextWait);
    // One place for each waiting client, kept connections between requests first, then from the
    // longest-silent on, all at once: behind a crowd of silent connections the clients in the backlog
    // are then taken in one pass, not one per pass.
    std::sort(givingWay.begin(), givingWay.end(), [](const auto& a, const auto& b) {
        if (a.bBetweenRequests != b.bBetweenRequests) return a.bBetweenRequests;
        return a.session->GetLastActive() < b.session->GetLastActive();
    });
    // With 2 clients waiting, a silent session last active at 100, one between requests at 900 and
    // a silent one at 300 sort as 900, 100, 300; the first two are closed and the third stays.
    if (givingWay.size() > static_cast<std::size_t>(nWaiting))
        givingWay.resize(static_cast<std::size_t>(nWaiting));
    const CTraceBatch traceBatch;
    const std::int64_t now = GetTickCountMs();
    for (const auto& [session, bBetweenRequests] : givingWay) {
        TRACE("XServer::ListenThreadLoop", "sessions full, client waiting: closing handle %d, %s for %d ms",
              session->GetHandle(), bBetweenRequests ? "kept between requests" : "silent",
              static_cast<int>(now - session->GetLastActive()));
        // Closed outside the manager lock: the close reports to Disconnected, which may look sessions up.
        session->Close(true);
    }
    return 0;
}

// False only when the system lacks descriptors or memory, which tells the loop to pause. An empty
// backlog, a full server or a stop gives true, and other accept errors only skip to the next
// connection.
bool XServer::AcceptWaiting(const CListenSocket& listenSocket)
{
    // The trace lines of the connections taken in this wake go out together.
    const CTraceBatch traceBatch;
    while (!m_bStopListen.load() && !IsFull()) {
        XStringA address;
        int nPort = 0;
        const int fd = listenSocket.Accept(&address, &nPort);
        if (fd == -EAGAIN) return true;
        if (fd < 0) {
            TRACE_ERROR("XServer::ListenThreadLoop", "INVALID_SOCKET error");
            if (fd == -EMFILE || fd == -ENFILE || fd == -ENOBUFS || fd == -ENOMEM) return false;
            continue;
        }
        AcceptOne(fd, address, nPort);
    }
    return true;
}

void XServer::AcceptOne(int fd, const XStringA& address, int nPort)
{
    auto session = std::make_shared<XSession>();
    const int nHandle = ++m_nNextHandle;
    // Until Init succeeds the descriptor is dealt with here directly; afterwards it is ended
    // through the session.
    if (!session->Init(fd, nHandle, address, nPort)) {
        CListenSocket::Refuse(fd);
        return;
    }
    {
        // The session is in no manager while Accepted runs, so FindSession cannot find it; this
        // note lets GetPeerAddress answer for its handle. The lock is released before the call
        // because GetPeerAddress takes it too.
        std::lock_guard<std::mutex> lock(m_mutexAccepting);
        m_nAcceptingHandle = nHandle;
        m_strAcceptingPeer = PeerText(address, nPort);
    }
    const bool bAccepted = Accepted(nHandle);
    {
        std::lock_guard<std::mutex> lock(m_mutexAccepting);
        m_nAcceptingHandle = 0;
    }
    if (!bAccepted) {
        TRACE_ERROR("XServer::ListenThreadLoop", "Accepted error : handle : %d", nHandle);
        session->Close(true);
        return;
    }
    if (!AddSessionManager(session)) {
        TRACE_ERROR("XServer::ListenThreadLoop", "AddSessionManager error : handle : %d", nHandle);
        session->Close(true);
    }
}

bool XServer::AddSessionManager(const std::shared_ptr<XSession>& session)
{
    const int nCount = GetSessionCount();
    if (nCount >= m_nMaxSession.load()) {
        TRACE_ERROR("XServer::AddSessionManager",
                    "************************************************** Out of socket count");
        return false;
    }
    // Data and callback are in place before the manager gets the session, since bytes may be
    // delivered from then on.
    session->SetData(MakeSessionData(session->GetHandle()));
    session->SetReceiveCallback(OnSessionReceive, this);
    std::lock_guard<std::mutex> lock(m_hManagerLock);
    // Also keeps the modulo below from dividing by zero.
    if (m_arrManager.empty()) return false;
    // Spreads sessions by the current count: with 5 sessions and 2 managers the next goes to index
    // 1.
    XSessionManager& manager = *m_arrManager[static_cast<std::size_t>(nCount) % m_arrManager.size()];
    if (!manager.AddSession(session)) return false;
    ++m_nSessionCount;
    return true;
}

int XServer::GetSessionCount() const
{
    std::lock_guard<std::mutex> lock(m_hManagerLock);
    int nCount = 0;
    for (const auto& manager : m_arrManager) nCount += manager->GetCount();
    return nCount;
}

// The shared pointer keeps the session object alive after the lock is released, even if its
// manager drops it meanwhile. Null for an unknown handle.
std::shared_ptr<XSession> XServer::FindSession(int nHandle) const
{
    std::lock_guard<std::mutex> lock(m_hManagerLock);
    for (const auto& manager : m_arrManager) {
        auto session = manager->FindSession(nHandle);
        if (session) return session;
    }
    return nullptr;
}

XStringA XServer::GetPeerAddress(int nHandle) const
{
    {
        std::lock_guard<std::mutex> lock(m_mutexAccepting);
        if (nHandle != 0 && nHandle == m_nAcceptingHandle) return m_strAcceptingPeer;
    }
    const auto session = FindSession(nHandle);
    if (!session) return XStringA();
    return PeerText(session->GetAddress(), session->GetPort());
}

// An unknown handle gives 0, which callers such as XHttpServer::SendResponse see as fewer bytes
// than they asked to send.
int XServer::Send(int nHandle, const void* pData, int nLength)
{
    const auto session = FindSession(nHandle);
    if (!session) {
        TRACE_ERROR("XServer::Send", "handle : %d is NULL", nHandle);
        return 0;
    }
    return session->Send(pData, nLength);
}

void XServer::Disconnect(int nHandle, bool bGraceful)
{
    const auto session = FindSession(nHandle);
    if (!session) {
        TRACE_ERROR("XServer::Disconnect", "handle : %d is NULL", nHandle);
        return;
    }
    session->CloseWhenSent(bGraceful);
}

// Called when a kept connection falls idle: the woken listen thread looks again for sessions that
// can give way, instead of sleeping out its earlier timeout.
void XServer::OfferPlaceWhenFull()
{
    // Only a full server has clients waiting; otherwise the listen thread is not woken.
    if (m_nSessionCount.load() >= m_nMaxSession.load()) m_hListenEvent.Signal();
}

void XServer::OnSessionClosed(void* server, int nHandle)
{
    auto* self = static_cast<XServer*>(server);
    // Lowered before the signal, so the woken thread already sees the free place.
    --self->m_nSessionCount;
    // A client waiting in the backlog may take the place.
    self->m_hListenEvent.Signal();
    self->Disconnected(nHandle);
}

void XServer::OnSessionReceive(void* context, XSession& session, const char* pData, int nLength)
{
    auto* self = static_cast<XServer*>(context);
    // A null pointer carries no bytes: it marks a resumed session, which reads on from what it
    // held back.
    if (pData == nullptr)
        self->ReceiveResumed(session);
    else
        self->ReceiveCompleted(session, pData, nLength);
}

// Runs on the listen thread, so a slow override delays further accepts; returning false closes the
// connection.
bool XServer::Accepted(int)
{
    return true;
}

void XServer::Disconnected(int)
{}

void XServer::ReceiveCompleted(XSession&, const char*, int)
{}

void XServer::ReceiveResumed(XSession&)
{}

// The base attaches no data, so GetData may be null and users of it have to check, as XHttpServer
// does.
std::unique_ptr<XSessionData> XServer::MakeSessionData(int)
{
    return nullptr;
}
