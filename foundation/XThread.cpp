#include "XThread.h"

#include <chrono>
#include <system_error>

#include "Trace.h"

XThread::XThread() = default;

XThread::~XThread()
{
    if (IsWorkerThread()) {
        // Destroyed from its own Run: nothing can wait for the worker here, so let it go.
        std::lock_guard<std::mutex> lock(m_mutexWorker);
        if (m_thread.joinable()) m_thread.detach();
        return;
    }
    if (GetState() == kThreadRunning || GetState() == kThreadSuspended) {
        TRACE_ERROR("XThread::~XThread", "worker of %@ still running, stopping it", GetName());
        Quit();
    }
    Join();
}

int XThread::Run()
{
    return 0;
}

bool XThread::Start()
{
    if (IsWorkerThread()) return false;
    std::lock_guard<std::mutex> lockWorker(m_mutexWorker);
    if (m_thread.joinable()) {
        if (GetState() != kThreadFinished) return false;
        m_thread.join();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        m_bTerminateThread = false;
        m_bSuspendRequested = false;
        m_bHasWorker = true;
        m_nState = kThreadRunning;
    }
    ThreadProcedure procedure = m_pfnThreadProc != nullptr ? m_pfnThreadProc : &XThread::ThreadProc;
    void* argument = m_pfnThreadProc != nullptr ? m_pThreadArgument : this;
    try {
        m_thread = std::thread(&XThread::WorkerMain, this, procedure, argument);
    } catch (const std::system_error& error) {
        {
            std::lock_guard<std::mutex> lock(m_mutexWake);
            m_bHasWorker = false;
            m_nState = kThreadCreated;
        }
        TRACE_ERROR("XThread::Start", "cannot start %@ : %s", GetName(), error.what());
        return false;
    }
    return true;
}

void XThread::Quit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        m_bTerminateThread = true;
    }
    m_condWake.notify_all();
}

void XThread::Join()
{
    if (IsWorkerThread()) return;
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    if (m_thread.joinable()) m_thread.join();
}

void XThread::Suspend()
{
    std::lock_guard<std::mutex> lock(m_mutexWake);
    if (!m_bHasWorker) return;
    m_bSuspendRequested = true;
    m_nState = kThreadSuspended;
}

void XThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        if (!m_bHasWorker) return;
        m_bSuspendRequested = false;
        m_nState = kThreadRunning;
    }
    m_condWake.notify_all();
}

void XThread::RunSoon()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        m_bRunSoon = true;
    }
    m_condWake.notify_all();
}

unsigned XThread::ThreadProc(void* argument)
{
    XThread* self = static_cast<XThread*>(argument);
    while (!self->m_bTerminateThread) {
        self->Run();
        if (!self->WaitBetweenRuns()) break;
    }
    return 0;
}

void XThread::SetThreadProc(ThreadProcedure procedure, void* argument)
{
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    m_pfnThreadProc = procedure;
    m_pThreadArgument = argument;
}

void XThread::SetName(const XStringA& name)
{
    std::lock_guard<std::mutex> lock(m_mutexName);
    m_strName = name;
}

XStringA XThread::GetName() const
{
    std::lock_guard<std::mutex> lock(m_mutexName);
    return m_strName;
}

bool XThread::IsWorkerThread() const
{
    return m_idWorker.load() == std::this_thread::get_id();
}

bool XThread::WaitForQuit(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutexWake);
    m_condWake.wait_for(lock, std::chrono::milliseconds(milliseconds),
                        [this] { return m_bTerminateThread.load(); });
    return m_bTerminateThread;
}

void XThread::WorkerMain(XThread* self, ThreadProcedure procedure, void* argument)
{
    self->m_idWorker = std::this_thread::get_id();
    procedure(argument);
    self->MarkFinished();
}

void XThread::WaitPeriod(std::unique_lock<std::mutex>& lock)
{
    // The period wait ends early for a quit, or for a suspension asked from another thread.
    if (!m_bSuspendRequested) {
        m_condWake.wait_for(lock, std::chrono::milliseconds(m_nPeriod.load()),
                            [this] { return m_bTerminateThread || m_bSuspendRequested || m_bRunSoon; });
    }
    m_bRunSoon = false;
}

bool XThread::WaitBetweenRuns()
{
    std::unique_lock<std::mutex> lock(m_mutexWake);
    WaitPeriod(lock);
    // The flag is looked at under the lock the resumer takes, so a Resume that came after Run saw no
    // work is found here and the worker does not sleep.
    m_condWake.wait(lock, [this] { return m_bTerminateThread || !m_bSuspendRequested; });
    return !m_bTerminateThread;
}

XThread::WaitEnd XThread::WaitBetweenRunsFor(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutexWake);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    WaitPeriod(lock);
    const bool bWoken =
        m_condWake.wait_until(lock, deadline, [this] { return m_bTerminateThread || !m_bSuspendRequested; });
    if (m_bTerminateThread) return WaitEnd::kQuit;
    return bWoken ? WaitEnd::kRunNext : WaitEnd::kTimedOut;
}

void XThread::MarkFinished()
{
    std::lock_guard<std::mutex> lock(m_mutexWake);
    m_bHasWorker = false;
    m_bSuspendRequested = false;
    m_nState = kThreadFinished;
    m_idWorker = std::thread::id();
}
