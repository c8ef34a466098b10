/*
 * Checks a worker thread class that calls a virtual Run again and again, with a period between
 * calls, and that can be suspended, resumed, woken early, quit and joined. Small subclasses count
 * their runs, hold the worker at a gate, drain a job queue or wait for the quit request. The tests
 * drive them from outside and watch atomic counters through Eventually, since the moment of a Run
 * depends on the scheduler. Subclasses that stop their worker in the destructor call Quit before
 * Join, as Join alone would wait for a worker nobody has told to end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "XThread.h"

namespace {

using namespace std::chrono_literals;

// Generous: only a hang reaches it.
constexpr auto kPatience = 20s;

// Polls until the predicate holds or the deadline passes, so a hang becomes a failed test. The
// predicate is looked at before the clock, so a condition that already holds returns without
// sleeping.
template <class Predicate>
bool Eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts its Run calls; each call may sleep, and may call Join on itself.
class CountingThread : public XThread
{
public:
    explicit CountingThread(std::chrono::milliseconds runTime = 0ms, bool joinSelf = false)
        : m_runTime(runTime), m_bJoinSelf(joinSelf)
    {
        SetName("CountingThread");
    }
    ~CountingThread() override
    {
        // Quit comes before Resume so that a suspended worker wakes to a quit request and not to
        // another Run. Join has to happen here: once this destructor is done, the members that Run
        // uses are gone.
        Quit();
        Resume();
        Join();
    }

    int Run() override
    {
        ++m_nRuns;
        // The worker would wait for its own end here if Join did not recognise its caller.
        if (m_bJoinSelf) Join();
        std::this_thread::sleep_for(m_runTime);
        return 0;
    }

    // Written by the worker while the test thread reads it, hence atomic.
    std::atomic<int> m_nRuns{0};

private:
    const std::chrono::milliseconds m_runTime;
    const bool m_bJoinSelf;
};

TEST(XThreadTest, QuitDuringSlowRunEndsAfterThatRunAndNeverRunsAgain)
{
    CountingThread thread(50ms);
    thread.SetPeriod(10);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.Start()) << "one worker per object at a time";
    ASSERT_TRUE(Eventually([&] { return thread.m_nRuns >= 2; }));

    thread.Quit();
    // Read after Quit. A Run the worker has decided on but not yet counted can still add one,
    // which the bound below allows for.
    const int runsAtQuit = thread.m_nRuns;
    thread.Join();
    const int runsAtJoin = thread.m_nRuns;
    EXPECT_LE(runsAtJoin, runsAtQuit + 1) << "at most the Run already decided on";
    EXPECT_EQ(kThreadFinished, thread.GetState());
    // Long enough for a worker that was still alive to run again at its period of 10 ms.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(thread.m_nRuns, runsAtJoin);

    // Quitting or joining a finished worker again is harmless; Start makes a new worker.
    thread.Quit();
    thread.Quit();
    thread.Join();
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(Eventually([&] { return thread.m_nRuns > runsAtJoin; }));
}

TEST(XThreadTest, QuitDuringALongPeriodEndsTheWaitAtOnce)
{
    CountingThread thread;
    // One hour in milliseconds: the test can only finish in time if Quit cuts the wait short.
    thread.SetPeriod(3'600'000);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return thread.m_nRuns == 1; }));
    const auto before = std::chrono::steady_clock::now();
    thread.Quit();
    thread.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, kPatience);
    EXPECT_EQ(1, thread.m_nRuns);
}

TEST(XThreadTest, RunSoonEndsThePeriodWaitButNotASuspension)
{
    CountingThread thread;
    thread.SetPeriod(3'600'000);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return thread.m_nRuns == 1; }));
    thread.RunSoon();
    EXPECT_TRUE(Eventually([&] { return thread.m_nRuns == 2; }));

    thread.Suspend();
    // While suspended, the request must not start a Run, so the count stays at 2 until Resume.
    thread.RunSoon();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(2, thread.m_nRuns);
    thread.Resume();
    EXPECT_TRUE(Eventually([&] { return thread.m_nRuns >= 3; }));
}

// Holds the worker at its start until the test opens the gate, then runs the common procedure.
class GatedThread : public CountingThread
{
public:
    // Puts its own procedure in place of the usual one, so this must happen before Start.
    GatedThread() { SetThreadProc(&GatedThread::Procedure, this); }

    void Open()
    {
        {
            // The flag changes under the mutex, so a worker between its check and its wait cannot
            // miss the notification.
            std::lock_guard<std::mutex> lock(m_mutexGate);
            m_bOpen = true;
        }
        m_condGate.notify_all();
    }

private:
    static unsigned Procedure(void* argument)
    {
        GatedThread* self = static_cast<GatedThread*>(argument);
        {
            std::unique_lock<std::mutex> lock(self->m_mutexGate);
            // The predicate lets the worker pass at once if the gate was opened before it got
            // here.
            self->m_condGate.wait(lock, [self] { return self->m_bOpen; });
        }
        return ThreadProc(self);
    }

    std::mutex m_mutexGate;
    std::condition_variable m_condGate;
    bool m_bOpen = false;
};

TEST(XThreadTest, QuitBeforeTheFirstCheckMeansRunIsNeverCalled)
{
    GatedThread thread;
    ASSERT_TRUE(thread.Start());
    // The worker is still held at the gate, so the request is certain to be there before its first
    // check.
    thread.Quit();
    thread.Open();
    // Open must come first, or this would wait for good. The Join cannot be left to the inherited
    // destructor, which runs after the gate members the worker uses are destroyed.
    thread.Join();
    EXPECT_EQ(0, thread.m_nRuns);
    EXPECT_EQ(kThreadFinished, thread.GetState());
}

TEST(XThreadTest, JoinFromTheWorkerItselfReturnsAtOnce)
{
    CountingThread thread(0ms, true);
    ASSERT_TRUE(thread.Start());
    // Reaching a third Run shows that the Join inside the earlier ones returned.
    EXPECT_TRUE(Eventually([&] { return thread.m_nRuns >= 3; }));
}

TEST(XThreadTest, JoinWithoutWorkerAndSuspendResumeWithoutWorkerDoNothing)
{
    CountingThread thread;
    thread.Suspend();
    thread.Resume();
    thread.Quit();
    thread.Join();
    // With no worker started, none of the four calls changes the state.
    EXPECT_EQ(kThreadCreated, thread.GetState());
    EXPECT_EQ(0, thread.m_nRuns);
}

TEST(XThreadTest, SuspendPausesAfterTheCurrentRunAndQuitEndsThePause)
{
    CountingThread thread;
    thread.SetPeriod(1);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(Eventually([&] { return thread.m_nRuns >= 1; }));

    thread.Suspend();
    EXPECT_EQ(kThreadSuspended, thread.GetState());
    // At most the Run the worker had already decided on starts after the Suspend, however late a busy
    // machine lets it start; then no Run comes, where one a millisecond would come unpaused.
    const int atSuspend = thread.m_nRuns;
    std::this_thread::sleep_for(200ms);
    const int paused = thread.m_nRuns;
    EXPECT_LE(paused, atSuspend + 1);

    thread.Resume();
    EXPECT_EQ(kThreadRunning, thread.GetState());
    ASSERT_TRUE(Eventually([&] { return thread.m_nRuns > paused + 2; }));

    // A suspended worker ends on Quit alone.
    thread.Suspend();
    thread.Quit();
    thread.Join();
    EXPECT_EQ(kThreadFinished, thread.GetState());
}

// The controller pattern: Run takes one job, or suspends itself under the queue lock when there is
// none; AddJob queues and resumes under the same lock. With window adds left, a Run that found the
// queue empty has another thread add a job after its Suspend and before the worker goes to sleep.
class QueueThread : public XThread
{
public:
    explicit QueueThread(int windowAdds = 0) : m_nWindowAdds(windowAdds)
    {
        SetPeriod(1);
        // Starts last, because the worker may call Run at once and needs the queue and its mutex,
        // which are initialised before this body.
        Start();
    }
    ~QueueThread() override
    {
        Quit();
        Resume();
        Join();
    }

    void AddJob(int job)
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_jobs.push_back(job);
        // Under the queue lock, so this cannot fall between a Run's look at the empty queue and
        // its Suspend, which would then cancel the Resume and strand the job.
        Resume();
    }

    int Run() override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutexQueue);
            if (m_jobs.empty()) {
                // Only asks for the pause; the worker carries on here and goes to sleep after Run
                // has returned.
                Suspend();
                // AddJob takes the same mutex, so joining its thread below with the lock held
                // would deadlock.
                lock.unlock();
                if (m_nWindowAdds > 0) {
                    --m_nWindowAdds;
                    // Joining puts the Resume after the Suspend and before the sleep. If the
                    // worker slept regardless, the job would stay in the queue.
                    std::thread([this] { AddJob(0); }).join();
                }
                return 0;
            }
            m_jobs.pop_front();
        }
        ++m_nDone;
        return 0;
    }

    std::atomic<int> m_nDone{0};

private:
    // Used by the worker alone once it has started, so it needs no lock.
    int m_nWindowAdds;
    std::mutex m_mutexQueue;
    std::deque<int> m_jobs;
};

TEST(XThreadTest, AResumeBetweenTheLastLookAtTheQueueAndTheSleepIsNeverLost)
{
    QueueThread thread(3);
    // Each window add queues one job, so three jobs done means that no Resume was lost.
    EXPECT_TRUE(Eventually([&] { return thread.m_nDone == 3; }));
}

TEST(XThreadTest, JobsFromManyProducersAreAllTaken)
{
    QueueThread thread;
    for (int job = 1; job <= 300; ++job) {
        thread.AddJob(job);
        // Waiting for each job lets the queue run empty before the next one, so additions keep
        // meeting a worker about to suspend.
        ASSERT_TRUE(Eventually([&] { return thread.m_nDone == job; })) << "job " << job << " lost";
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&thread] {
            for (int job = 0; job < 500; ++job) thread.AddJob(job);
        });
    }
    for (auto& producer : producers) producer.join();
    // 300 single jobs and 4 * 500 from the producers make 2300.
    EXPECT_TRUE(Eventually([&] { return thread.m_nDone == 2300; }));
}

class WaitingThread : public XThread
{
public:
    WaitingThread() { Start(); }
    ~WaitingThread() override
    {
        Quit();
        Join();
    }
    int Run() override
    {
        m_bInRun = true;
        // The result tells a quit request from the hour running out.
        m_bQuitSeen = WaitForQuit(3'600'000);
        return 0;
    }
    std::atomic<bool> m_bInRun{false};
    std::atomic<bool> m_bQuitSeen{false};
};

TEST(XThreadTest, WaitForQuitEndsEarlyOnQuit)
{
    WaitingThread thread;
    // Quit must wait until Run has begun; a worker told to quit earlier might never call it, and
    // the flag would stay false.
    ASSERT_TRUE(Eventually([&] { return thread.m_bInRun.load(); }));
    thread.Quit();
    thread.Join();
    EXPECT_TRUE(thread.m_bQuitSeen);
}

}  // namespace
