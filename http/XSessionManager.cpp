#include "XSessionManager.h"

#include <algorithm>
#include <chrono>

#include "CTraceBatch.h"
#include "TickCount.h"
#include "Trace.h"
#include "XSession.h"

XSessionManager::XSessionManager(int nIndex, ClosedCallback pfnClosed, void* pServer, int nMaxSession)
    : m_nIndex(nIndex), m_nMaxSession(nMaxSession), m_pfnClosed(pfnClosed), m_pServer(pServer)
{
    XStringA name;
    name.Format("m_ManageThread %d", nIndex);
    m_ManageThread.SetName(name);
    m_ManageThread.SetThreadProc(ManageThreadProc, this);
    name.Format("m_InactThread %d", nIndex);
    m_InactThread.SetName(name);
    m_InactThread.SetThreadProc(InactThreadProc, this);
    m_arrSocket.resize(static_cast<std::size_t>(nMaxSession));
}

XSessionManager::~XSessionManager()
{
    Shutdown();
}

void XSessionManager::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        m_bAccepting = false;
    }
    m_bStop = true;
    m_ManageThread.Quit();
    m_wake.Signal();
    m_ManageThread.Join();
    {
        std::lock_guard<std::mutex> lock(m_mutexInact);
        m_bInactStop = true;
    }
    m_condInact.notify_all();
    m_InactThread.Quit();
    m_InactThread.Join();

    std::vector<int> handles;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        handles.assign(m_arrSocket.begin(), m_arrSocket.begin() + m_nCount.load());
    }
    for (int nHandle : handles) RemoveSession(nHandle);
}

bool XSessionManager::Start()
{
    if (!m_wake.IsValid() || !m_epoll.IsValid() || !m_epoll.Add(m_wake.GetFd(), kWakeKey, false))
        return false;
    return m_ManageThread.Start() && m_InactThread.Start();
}

bool XSessionManager::AddSession(const std::shared_ptr<XSession>& session)
{
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        if (!m_bAccepting) return false;
        if (m_nCount.load() >= m_nMaxSession) {
            TRACE_ERROR("XSessionManager::AddSession", "Out of socket count");
            return false;
        }
        const int fd = session->GetFd();
        const int nHandle = session->GetHandle();
        session->SetOwnerCalls(
            [this, fd, nHandle](bool bRead, bool bWrite) { Watch(fd, nHandle, bRead, bWrite); },
            [this](int nClosed) { RemoveSession(nClosed); }, [this, nHandle] { QueueResume(nHandle); });
        int error = 0;
        if (!m_epoll.Add(fd, static_cast<std::uint64_t>(nHandle), session->HasPendingOutput(), &error)) {
            TRACE_ERROR("XSessionManager::AddSession", "WSAEventSelect error : %d", error);
            return false;
        }
        m_arrSocket[static_cast<std::size_t>(m_nCount.load())] = nHandle;
        m_mapSession[nHandle] = session;
        ++m_nCount;
    }
    {
        // Taken so that the notification cannot fall between the inactivity thread's look at the
        // count and its wait.
        std::lock_guard<std::mutex> lock(m_mutexInact);
    }
    m_condInact.notify_all();
    TRACE("XSessionManager::AddSession", "[sessionmamanger %d] Add handle : %d , remote address %@:%d",
          m_nIndex, session->GetHandle(), session->GetAddress(), session->GetPort());
    return true;
}

void XSessionManager::RemoveSession(int nHandle)
{
    std::shared_ptr<XSession> session;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        const auto found = m_mapSession.find(nHandle);
        if (found == m_mapSession.end()) return;
        session = std::move(found->second);
        m_mapSession.erase(found);
        // Still open here (this holds the session), so the kernel forgets this socket and no other.
        m_epoll.Remove(session->GetFd());
        const auto begin = m_arrSocket.begin();
        const auto end = begin + m_nCount.load();
        const auto place = std::find(begin, end, nHandle);
        if (place != end) {
            std::copy(place + 1, end, place);
            m_arrSocket[static_cast<std::size_t>(m_nCount.load() - 1)] = 0;
            --m_nCount;
        }
    }
    // The session's own close finds it gone and calls nothing back.
    session->Close(false);
    TRACE("XSessionManager::RemoveSession", "[sessionmamanger %d] Remove handle : %d , remote address %@:%d",
          m_nIndex, nHandle, session->GetAddress(), session->GetPort());
    if (session->GetData() != nullptr) session->GetData()->OnSessionRemoved();
    if (m_pfnClosed != nullptr) m_pfnClosed(m_pServer, nHandle);
}

void XSessionManager::Wake()
{
    if (!m_ManageThread.IsWorkerThread()) m_wake.Signal();
}

void XSessionManager::Watch(int fd, int nHandle, bool bRead, bool bWrite)
{
    m_epoll.Watch(fd, static_cast<std::uint64_t>(nHandle), bRead, bWrite);
}

void XSessionManager::QueueResume(int nHandle)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResume);
        m_arrResume.push_back(nHandle);
    }
    // The manage thread itself looks at the queue before its next wait.
    Wake();
}

void XSessionManager::ServeResumes()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexResume);
        m_arrResuming.swap(m_arrResume);
    }
    // Only those asked before: a session that asks again while resumed (a client that sent many
    // requests at once) waits for the next pass, so the other sessions are read in between.
    for (int nHandle : m_arrResuming) {
        if (m_bStop.load()) break;
        const std::shared_ptr<XSession> session = FindSession(nHandle);
        if (session) session->Resume();
    }
    m_arrResuming.clear();
}

std::shared_ptr<XSession> XSessionManager::FindSession(int nHandle) const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    const auto found = m_mapSession.find(nHandle);
    return found == m_mapSession.end() ? nullptr : found->second;
}

namespace {

bool IsWaitingForAnswer(const XSession& session)
{
    return session.GetData() != nullptr && session.GetData()->IsRequestComplete();
}

// A kept connection whose requests are all answered, with nothing left to send.
bool IsBetweenRequests(const XSession& session)
{
    return session.GetData() != nullptr && session.GetData()->IsBetweenRequests() &&
           !session.HasPendingOutput();
}

}  // namespace

std::int64_t XSessionManager::CollectGivingWay(std::int64_t nBegunLimit, std::int64_t nUnusedLimit,
                                               std::vector<GivingWay>* pGivingWay) const
{
    const std::int64_t now = GetTickCountMs();
    std::int64_t nNextWait = -1;
    std::lock_guard<std::mutex> lock(m_hLock);
    for (const auto& [nHandle, session] : m_mapSession) {
        if (session->IsClosed() || IsWaitingForAnswer(*session)) continue;
        // Its client has what it asked for and opens a new connection when it needs one.
        if (IsBetweenRequests(*session)) {
            pGivingWay->push_back({session, true});
            continue;
        }
        // A connection that has sent nothing costs its client nothing to hold, so it gives way soon; one
        // in the middle of its request is given longer.
        const std::int64_t limit = session->GetFirstReceived() == 0 ? nUnusedLimit : nBegunLimit;
        const std::int64_t wait = limit - (now - session->GetLastActive());
        if (wait <= 0)
            pGivingWay->push_back({session, false});
        else if (nNextWait < 0 || wait < nNextWait)
            nNextWait = wait;
    }
    return nNextWait;
}

unsigned XSessionManager::ManageThreadProc(void* argument)
{
    static_cast<XSessionManager*>(argument)->ManageThreadLoop();
    return 0;
}

void XSessionManager::ManageThreadLoop()
{
    while (!m_bStop.load()) WaitAndServe();
}

void XSessionManager::WaitAndServe()
{
    // The wake is cleared before the stop flag is read, so a stop after this point wakes the wait below.
    m_wake.Reset();
    if (m_bStop.load()) return;
    // Resumes asked on this thread leave the wake alone, so the wait must not sleep while one is queued;
    // one asked from elsewhere after this look signals the wake.
    bool bResumeQueued = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexResume);
        bResumeQueued = !m_arrResume.empty();
    }
    const int ready = m_epoll.Wait(bResumeQueued ? 0 : -1, kMaxReadyPerWait, &m_ready);
    // The pass's trace lines go out together when it ends, before the next wait.
    const CTraceBatch traceBatch;
    if (ready < 0) {
        TRACE_ERROR("XSessionManager::ManageThreadLoop",
                    "WSAWaitForMultipleEvents error : %d, session count : %d", -ready, m_nCount.load());
        return;
    }
    for (const CEpollSet::Ready& one : m_ready) {
        if (m_bStop.load()) break;
        if (one.nKey == kWakeKey) continue;
        // A session removed since the wait is not found, and its handle is never given again.
        const std::shared_ptr<XSession> session = FindSession(static_cast<int>(one.nKey));
        if (session) ServeSession(session, one.ready);
    }
    ServeResumes();
}

void XSessionManager::ServeSession(const std::shared_ptr<XSession>& session, const SocketReady& ready)
{
    if (session->IsClosed()) return;
    const int nHandle = session->GetHandle();
    constexpr const char* kOperation = "XSessionManager::ManageThreadLoop";
    if (ready.bReadable && ready.bPeerClosed) {
        TRACE_ERROR(kOperation, "check FD_READ but with FD_CLOSE. remove this session, socket=%d", nHandle);
        RemoveSession(nHandle);
        return;
    }
    if (ready.bReadable) {
        const SessionRead end = session->OnRead();
        if (end == SessionRead::kPeerClosed) {
            TRACE(kOperation, "Client closed the socket!!!. socket=%d", nHandle);
            RemoveSession(nHandle);
        } else if (end == SessionRead::kFailed) {
            TRACE_ERROR(kOperation, "FD_READ Event error=%d", session->TakeSocketError());
            RemoveSession(nHandle);
        }
        if (end != SessionRead::kDrained) return;
    } else if (ready.bPeerClosed || ready.bError) {
        const int error = session->TakeSocketError();
        if (error != 0) TRACE_ERROR(kOperation, "FD_CLOSE Event error=%d, socket=%d", error, nHandle);
        TRACE(kOperation, "Client closed the socket!!!. socket=%d", nHandle);
        RemoveSession(nHandle);
        return;
    }
    if (ready.bWritable && !session->IsClosed()) session->SendPending();
}

unsigned XSessionManager::InactThreadProc(void* argument)
{
    static_cast<XSessionManager*>(argument)->InactThreadLoop();
    return 0;
}

void XSessionManager::InactThreadLoop()
{
    std::unique_lock<std::mutex> lock(m_mutexInact);
    for (;;) {
        // With no session there is nothing to time out: sleep until one is added or a stop.
        m_condInact.wait(lock, [this] { return m_bInactStop || m_nCount.load() > 0; });
        if (m_condInact.wait_for(lock, std::chrono::milliseconds(kInactCheckPeriod),
                                 [this] { return m_bInactStop; }))
            break;
        lock.unlock();
        CheckInactTime();
        lock.lock();
    }
    m_bInactEnded = true;
}

void XSessionManager::CheckInactTime()
{
    std::vector<std::shared_ptr<XSession>> idle;
    std::vector<std::shared_ptr<XSession>> kept;
    std::vector<std::shared_ptr<XSession>> late;
    const std::int64_t now = GetTickCountMs();
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        for (int i = 0; i < m_nCount.load(); ++i) {
            const auto& session = m_mapSession[m_arrSocket[static_cast<std::size_t>(i)]];
            const std::int64_t begun = session->GetFirstReceived();
            const std::int64_t silence = now - session->GetLastActive();
            if (silence > m_dwInactTimeout.load())
                idle.push_back(session);
            else if (silence > m_dwKeepAliveTimeout.load() && IsBetweenRequests(*session))
                kept.push_back(session);
            else if (begun != 0 && now - begun > m_dwRequestDeadline.load() && !IsWaitingForAnswer(*session))
                late.push_back(session);
        }
    }
    for (const auto& session : idle) {
        TRACE("XSessionManager::CheckInactTime", "Check inactivitime. session close. %d",
              session->GetHandle());
        RemoveSession(session->GetHandle());
    }
    for (const auto& session : kept) {
        TRACE("XSessionManager::CheckInactTime", "kept connection idle for %d ms. session close. %d",
              static_cast<int>(m_dwKeepAliveTimeout.load()), session->GetHandle());
        // Gracefully: the client reads the end before it would send on a connection that is gone.
        session->Close(true);
    }
    // A client that sends a byte now and then never looks idle; its request still has to end in time.
    for (const auto& session : late) {
        TRACE("XSessionManager::CheckInactTime", "request not complete within %d ms. session close. %d",
              static_cast<int>(m_dwRequestDeadline.load()), session->GetHandle());
        RemoveSession(session->GetHandle());
    }
}
