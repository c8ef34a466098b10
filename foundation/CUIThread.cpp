/*
 * Runs one worker thread that sleeps until an event flag is set. Separate mutexes guard the flag
 * and the thread object, so Signal can wake the worker while Join holds the worker mutex.
 */
#include "CUIThread.h"

#include <system_error>

#include "Trace.h"

CUIThread::CUIThread(CZPNDialog* dialog, int resourceId) : m_pDialog(dialog), m_nResourceId(resourceId)
{}

CUIThread::~CUIThread()
{
    Signal();
    Join();
}

void CUIThread::Run()
{
    TRACE("CUIThread::Run", "start");
    std::lock_guard<std::mutex> lockWorker(m_mutexWorker);
    // A finished worker stays joinable, so a new one starts only after Join.
    if (m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutexEvent);
        m_bEventSet = false;
    }
    try {
        m_thread = std::thread(&CUIThread::WaitForEvent, this);
    } catch (const std::system_error& error) {
        TRACE_ERROR("CUIThread::Run", "cannot start the worker : %s", error.what());
    }
}

void CUIThread::Signal()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexEvent);
        m_bEventSet = true;
    }
    m_condEvent.notify_all();
}

void CUIThread::Join()
{
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    // The worker itself must not wait for its own end, as join would throw.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool CUIThread::HasWorker() const
{
    std::lock_guard<std::mutex> lock(m_mutexWorker);
    return m_thread.joinable();
}

void CUIThread::WaitForEvent()
{
    std::unique_lock<std::mutex> lock(m_mutexEvent);
    m_condEvent.wait(lock, [this] { return m_bEventSet; });
}
