#include "XServer.h"

#include <cerrno>

#include "CSocketPoller.h"
#include "CTraceBatch.h"
#include "TcpPortOwner.h"
#include "Trace.h"

namespace {

// How long accepting pauses when the process is out of descriptors, instead of spinning on a
// connection it cannot take.
constexpr int kAcceptPauseMs = 100;

}  // namespace

XServer::XServer()
{
    m_ListenThread.SetName("m_ListenThread");
    m_ListenThread.SetThreadProc(ListenThreadProc, this);
    if (!m_hListenEvent.IsValid()) TRACE_ERROR("XServer::XServer", "fail to WSAStartup");
}

XServer::~XServer()
{
    Stop();
}

int XServer::StartUp(int nPort)
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    if (m_bStarted.load()) return 0;
    m_bStarted = true;
    XStringA owner;
    if (nPort != 0 && FindTcpPortListener(nPort, &owner)) {
        TRACE_ERROR("XServer::StartUp", "port inuse another process %s.", owner.GetBuffer());
        m_bStarted = false;
        return -1;
    }
    // The listen thread of an earlier run may have ended by itself; it is joined before a new one.
    m_ListenThread.Join();
    m_nPort = nPort;
    m_nMaxSession = kMaxServerSession;
    auto manager = std::make_unique<XSessionManager>(0, OnSessionClosed, this);
    manager->SetInactTimeout(m_dwInactTimeout.load());
    manager->SetRequestDeadline(m_dwRequestDeadline.load());
    const bool bManagerStarted = manager->Start();
    {
        std::lock_guard<std::mutex> managers(m_hManagerLock);
        m_arrManager.push_back(std::move(manager));
    }
    if (!bManagerStarted || !InitListenSocket()) {
        DestroyManagers();
        m_bStarted = false;
        return -1;
    }
    m_bStopListen = false;
    m_bListenEnded = false;
    m_hListenEvent.Reset();
    if (!m_ListenThread.Start()) {
        m_hListenSocket.Close();
        m_nBoundPort = 0;
        DestroyManagers();
        m_bStarted = false;
        return -1;
    }
    return 0;
}

bool XServer::InitListenSocket()
{
    if (!m_hListenEvent.IsValid()) {
        TRACE_ERROR("XServer::InitListenSocket", "WSACreateEvent fail");
        return false;
    }
    ListenStep step = ListenStep::kNone;
    if (m_hListenSocket.Open(m_nPort, &step) != 0) {
        const char* word = "socket";
        if (step == ListenStep::kBind) word = "bind";
        if (step == ListenStep::kListen) word = "listen";
        if (step == ListenStep::kNonBlocking) word = "ioctlsocket";
        TRACE_ERROR("XServer::InitListenSocket", "%s", word);
        return false;
    }
    m_nBoundPort = m_hListenSocket.GetPort();
    return true;
}

void XServer::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    EndListening();
    DestroyManagers();
    m_bStarted = false;
}

void XServer::StopListening()
{
    std::lock_guard<std::mutex> lock(m_mutexStart);
    EndListening();
}

void XServer::EndListening()
{
    m_bStopListen = true;
    m_hListenEvent.Signal();
    m_ListenThread.Quit();
    m_ListenThread.Join();
    m_hListenSocket.Close();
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
        if (m_bStopListen.load()) break;
        // While the server is full, new connections stay in the backlog. With one waiting, the wait
        // lasts until a session ends or a silent one may be closed for it; without, until one comes.
        int nTimeout = -1;
        bool bWatchListen = true;
        if (IsFull() && HasWaitingClient()) {
            nTimeout = MakeRoomForWaitingClient();
            if (nTimeout == 0) continue;
            bWatchListen = false;
        }
        poller.Clear();
        poller.Add(m_hListenEvent.GetFd(), false);
        if (bWatchListen) poller.Add(m_hListenSocket.GetFd(), false);
        const int ready = poller.Wait(nTimeout);
        if (ready < 0) {
            TRACE_ERROR(kOperation, "WSAWaitForMultipleEvents error");
            continue;
        }
        if (m_bStopListen.load()) break;
        if (!bWatchListen) continue;
        const SocketReady listen = poller.Result(1);
        if (listen.bError) {
            TRACE_ERROR(kOperation, "handle : %d,  FD_CLOSE Event error=%d", m_hListenSocket.GetFd(), EBADF);
            break;
        }
        if (listen.bReadable && !AcceptWaiting()) {
            poller.Clear();
            poller.Add(m_hListenEvent.GetFd(), false);
            poller.Wait(kAcceptPauseMs);
        }
    }
    m_bStarted = false;
    m_bListenEnded = true;
    TRACE(kOperation, "Server Listen %d thread end", m_nPort);
}

bool XServer::HasWaitingClient() const
{
    CSocketPoller poller;
    poller.Add(m_hListenSocket.GetFd(), false);
    return poller.Wait(0) > 0 && poller.Result(0).bReadable;
}

int XServer::MakeRoomForWaitingClient()
{
    std::shared_ptr<XSession> longest;
    std::int64_t nLongest = -1;
    {
        std::lock_guard<std::mutex> lock(m_hManagerLock);
        for (const auto& manager : m_arrManager) {
            std::int64_t nIdle = -1;
            auto session = manager->FindLongestIdle(&nIdle);
            if (session && nIdle > nLongest) {
                longest = std::move(session);
                nLongest = nIdle;
            }
        }
    }
    if (!longest) return -1;
    const std::int64_t nLimit = m_dwCrowdedIdleLimit.load();
    if (nLongest < nLimit) return static_cast<int>(nLimit - nLongest);
    TRACE("XServer::ListenThreadLoop", "sessions full, client waiting: closing handle %d, silent for %d ms",
          longest->GetHandle(), static_cast<int>(nLongest));
    // Closed outside the manager lock: the close reports to Disconnected, which may look sessions up.
    longest->Close(true);
    return 0;
}

bool XServer::AcceptWaiting()
{
    // The trace lines of the connections taken in this wake go out together.
    const CTraceBatch traceBatch;
    while (!m_bStopListen.load() && !IsFull()) {
        XStringA address;
        int nPort = 0;
        const int fd = m_hListenSocket.Accept(&address, &nPort);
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
    if (!session->Init(fd, nHandle, address, nPort)) {
        CListenSocket::Refuse(fd);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexAccepting);
        m_nAcceptingHandle = nHandle;
        m_strAcceptingPeer.Format("%@:%d", address, nPort);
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
    if (nCount >= m_nMaxSession) {
        TRACE_ERROR("XServer::AddSessionManager",
                    "************************************************** Out of socket count");
        return false;
    }
    session->SetData(MakeSessionData(session->GetHandle()));
    session->SetReceiveCallback(OnSessionReceive, this);
    std::lock_guard<std::mutex> lock(m_hManagerLock);
    if (m_arrManager.empty()) return false;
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
    XStringA peer;
    peer.Format("%@:%d", session->GetAddress(), session->GetPort());
    return peer;
}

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

void XServer::OnSessionClosed(void* server, int nHandle)
{
    auto* self = static_cast<XServer*>(server);
    --self->m_nSessionCount;
    // A client waiting in the backlog may take the place.
    self->m_hListenEvent.Signal();
    self->Disconnected(nHandle);
}

void XServer::OnSessionReceive(void* context, XSession& session, const char* pData, int nLength)
{
    static_cast<XServer*>(context)->ReceiveCompleted(session, pData, nLength);
}

bool XServer::Accepted(int)
{
    return true;
}

void XServer::Disconnected(int)
{}

void XServer::ReceiveCompleted(XSession&, const char*, int)
{}

std::unique_ptr<XSessionData> XServer::MakeSessionData(int)
{
    return nullptr;
}
