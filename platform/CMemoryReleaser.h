// Gives the allocator's free memory back to the system once a while has passed with no further request:
// trimming at once after every large job made the next large job take each of its pages from the system
// again, one page fault at a time, while a burst of such jobs is better served by the pages the last
// one left. Safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class CMemoryReleaser
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDefaultDelay{2000};

    // The process's releaser, with the default delay; it lives until the process ends.
    static CMemoryReleaser& Shared();

    explicit CMemoryReleaser(std::chrono::milliseconds delay);
    // Stops the waiting thread; a release still pending is dropped.
    ~CMemoryReleaser();
    CMemoryReleaser(const CMemoryReleaser&) = delete;
    CMemoryReleaser& operator=(const CMemoryReleaser&) = delete;

    // Asks for a release once the delay has passed without another request.
    void Request();
    // How many releases were made.
    int GetReleaseCount() const;

private:
    void Run();

    const std::chrono::milliseconds m_delay;
    // Guards the deadline, the stop flag, the count and the thread, started by the first request.
    mutable std::mutex m_mutexDeadline;
    std::condition_variable m_condDeadline;
    std::optional<Clock::time_point> m_tDeadline;
    bool m_bStopping = false;
    int m_nReleases = 0;
    std::thread m_thread;
};
