#include "CMemoryReleaser.h"

#include "ProcessHelpers.h"

CMemoryReleaser& CMemoryReleaser::Shared()
{
    // Never destroyed: its thread may still wait when the process ends.
    static CMemoryReleaser* const s_pReleaser = new CMemoryReleaser(kDefaultDelay);
    return *s_pReleaser;
}

CMemoryReleaser::CMemoryReleaser(std::chrono::milliseconds delay) : m_delay(delay)
{}

CMemoryReleaser::~CMemoryReleaser()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutexDeadline);
        m_bStopping = true;
        thread = std::move(m_thread);
    }
    m_condDeadline.notify_all();
    if (thread.joinable()) thread.join();
}

void CMemoryReleaser::Request()
{
    std::lock_guard<std::mutex> lock(m_mutexDeadline);
    if (m_bStopping) return;
    m_tDeadline = Clock::now() + m_delay;
    if (!m_thread.joinable()) m_thread = std::thread(&CMemoryReleaser::Run, this);
    // A thread waiting for an earlier deadline waits on to this one when it wakes.
    m_condDeadline.notify_one();
}

int CMemoryReleaser::GetReleaseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexDeadline);
    return m_nReleases;
}

void CMemoryReleaser::Run()
{
    std::unique_lock<std::mutex> lock(m_mutexDeadline);
    while (!m_bStopping) {
        if (!m_tDeadline) {
            m_condDeadline.wait(lock);
            continue;
        }
        const Clock::time_point deadline = *m_tDeadline;
        if (Clock::now() < deadline) {
            m_condDeadline.wait_until(lock, deadline);
            continue;
        }
        m_tDeadline.reset();
        lock.unlock();
        ReleaseFreeMemory();
        lock.lock();
        ++m_nReleases;
    }
}
