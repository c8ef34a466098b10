// Who may talk to one port now. Logical printers that share a port take turns: a holder keeps the
// lease for a whole exchange (a job's bytes and the status answer that follows them, a status or
// model query and its answer), so nothing of one is interleaved with the other on the wire and no
// answer reaches the wrong asker. Waiters get the lease in the order they asked, each waiting no longer
// than its own time-out. The holder is a thread, which may take the lease again while it holds it
// (counted). Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class CPortLease
{
public:
    // How long a printer waits for its turn: as long as a write to a stalled printer may take.
    static constexpr int kTurnWaitMs = 60000;

    // True once the calling thread holds the lease; false when nTimeoutMs passed first.
    bool Acquire(int nTimeoutMs);
    // Gives back one Acquire of the calling thread; nothing when it holds none.
    void Release();
    bool IsHeldByCaller() const;

private:
    // Guards everything below; m_condTurn is notified whenever the lease is free or a waiter gives up.
    mutable std::mutex m_mutexLease;
    std::condition_variable m_condTurn;
    std::thread::id m_idHolder;
    int m_nDepth = 0;
    std::uint64_t m_nNextTicket = 0;
    std::deque<std::uint64_t> m_waiting;  // the tickets of the waiters, oldest first
};
