// A small pool of threads that does work off the HTTP server's thread: the server hands each posted job
// (or label preview) over as a piece of work, and a worker parses it, queues it and sends the immediate
// answer, so a large job does not hold up the other clients.
//
// Design. The pool owns a first-in first-out queue of work, bounded or not; each worker takes the oldest
// piece, runs it with no lock held and takes the next, and sleeps on m_condWork while the queue is empty.
// Pieces run in parallel, so two jobs posted at once may be queued in either order, as on separate
// connections they may anyway. Start, Submit and Stop are safe from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CJobWorkerPool
{
public:
    static constexpr int kDefaultWorkers = 2;
    // What Submit did with a piece of work.
    enum class Admission { kQueued, kFull, kStopped };

    // nMaxWaiting bounds the pieces waiting for a worker (0: no bound).
    explicit CJobWorkerPool(int nWorkers = kDefaultWorkers, int nMaxWaiting = 0);
    // Stops first.
    ~CJobWorkerPool();
    CJobWorkerPool(const CJobWorkerPool&) = delete;
    CJobWorkerPool& operator=(const CJobWorkerPool&) = delete;

    // Starts the workers; nothing when they run already.
    void Start();
    // Queues the work for a worker. Runs nothing and answers kStopped when the pool is not started or
    // stopping, kFull when nMaxWaiting pieces wait already.
    Admission Submit(std::function<void()> work);
    // Refuses new work, lets the workers finish every piece queued and waits for them. Idempotent.
    void Stop();

private:
    void WorkerLoop();

    const int m_nWorkers;
    const std::size_t m_nMaxWaiting;
    // Guards the queue, the accepting flag and the worker threads.
    std::mutex m_mutexWork;
    std::condition_variable m_condWork;
    std::deque<std::function<void()>> m_queue;
    bool m_bAccepting = false;
    std::vector<std::thread> m_workers;
    // Serialises Start and Stop, which join the workers outside m_mutexWork.
    std::mutex m_mutexStart;
};
