/*
 * Gives a port to one thread at a time, in the order of asking. Acquire deepens a hold the thread
 * already has, or queues a ticket and sleeps until the lease is free and its ticket is first.
 * Release undoes one level and, at the last, wakes the waiters.
 */
#include "CPortLease.h"

#include <algorithm>
#include <chrono>

bool CPortLease::Acquire(int nTimeoutMs)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(m_mutexLease);
    if (m_nDepth > 0 && m_idHolder == self) {
        ++m_nDepth;
        return true;
    }
    const std::uint64_t nTicket = m_nNextTicket++;
    m_waiting.push_back(nTicket);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nTimeoutMs, 0));
    const bool bTurn =
        m_condTurn.wait_until(lock, deadline, [&] { return m_nDepth == 0 && m_waiting.front() == nTicket; });
    if (!bTurn) {
        m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), nTicket));
        // The waiter behind this one may be first now.
        m_condTurn.notify_all();
        return false;
    }
    m_waiting.pop_front();
    m_idHolder = self;
    m_nDepth = 1;
    return true;
}

void CPortLease::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexLease);
        if (m_nDepth == 0 || m_idHolder != std::this_thread::get_id()) return;
        if (--m_nDepth > 0) return;
        m_idHolder = std::thread::id();
    }
    // Only the first ticket may go on, so all waiters are woken: notify_one could pick another,
    // which would sleep again and leave the lease idle.
    m_condTurn.notify_all();
}

bool CPortLease::IsHeldByCaller() const
{
    std::lock_guard<std::mutex> lock(m_mutexLease);
    return m_nDepth > 0 && m_idHolder == std::this_thread::get_id();
}
