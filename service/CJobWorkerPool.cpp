#include "CJobWorkerPool.h"

#include <optional>

#include "CTraceBatch.h"

CJobWorkerPool::CJobWorkerPool(int nWorkers, int nMaxWaiting)
    : m_nWorkers(nWorkers > 0 ? nWorkers : 1), m_nMaxWaiting(nMaxWaiting > 0 ? nMaxWaiting : 0)
{}

CJobWorkerPool::~CJobWorkerPool()
{
    Stop();
}

void CJobWorkerPool::Start()
{
    std::lock_guard<std::mutex> start(m_mutexStart);
    std::lock_guard<std::mutex> lock(m_mutexWork);
    if (m_bAccepting) return;
    m_bAccepting = true;
    for (int i = 0; i < m_nWorkers; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
}

CJobWorkerPool::Admission CJobWorkerPool::Submit(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWork);
        if (!m_bAccepting) return Admission::kStopped;
        if (m_nMaxWaiting > 0 && m_queue.size() >= m_nMaxWaiting) return Admission::kFull;
        m_queue.push_back(std::move(work));
    }
    m_condWork.notify_one();
    return Admission::kQueued;
}

void CJobWorkerPool::Stop()
{
    std::lock_guard<std::mutex> start(m_mutexStart);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutexWork);
        m_bAccepting = false;
        workers.swap(m_workers);
    }
    m_condWork.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void CJobWorkerPool::WorkerLoop()
{
    // Open while a run of work lasts: the trace lines of a burst of jobs go out together.
    std::optional<CTraceBatch> traceBatch;
    std::unique_lock<std::mutex> lock(m_mutexWork);
    for (;;) {
        if (m_queue.empty() && traceBatch) {
            // The run has ended; its lines are written before the worker sleeps, with no lock held.
            lock.unlock();
            traceBatch.reset();
            lock.lock();
            continue;
        }
        // A stopping pool still runs what was queued: each piece is a client waiting for its answer.
        m_condWork.wait(lock, [this] { return !m_queue.empty() || !m_bAccepting; });
        if (m_queue.empty()) return;
        if (!traceBatch) traceBatch.emplace();
        std::function<void()> work = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        work();
        work = nullptr;  // what the work held goes before the lock is taken again
        lock.lock();
    }
}
