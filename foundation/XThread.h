// The worker thread base of every service: one worker calls Run over and over, waiting the period
// between calls, until Quit. Start, Quit, Join, Suspend and Resume are safe from any thread; Run runs
// only on the worker.
//
// Suspension is a flag, not an event: Suspend asks the worker to pause after its current Run, Resume
// clears the request, and the worker looks at the flag under m_mutexWake just before it sleeps. So a
// Resume that comes after a Run has seen "no work" and called Suspend, but before the worker went to
// sleep, is never lost: the worker finds the flag clear and goes on to the next Run. A class that
// suspends itself when idle calls Suspend under the lock of its work queue, and whoever adds work
// calls Resume under that same lock.
//
// Quit ends the period wait and a suspension at once; Run is never called after the worker has seen
// the quit flag. m_mutexWake is a leaf lock: it may be taken while holding any lock of a derived
// class, and nothing is called while it is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "XStringA.h"

enum XThreadState : int {
    kThreadCreated = 0,
    kThreadRunning = 1,
    kThreadSuspended = 2,
    kThreadFinished = 3,
};

class XThread
{
public:
    // The function a worker runs; its result is not used.
    using ThreadProcedure = unsigned (*)(void* argument);

    static constexpr unsigned kDefaultPeriod = 10;

    // Empty name, flags clear, state created, no worker; starts nothing.
    XThread();
    // A worker that still runs here means the derived class did not stop it: it is told to quit and
    // joined, so that it never runs on a destroyed object.
    virtual ~XThread();
    XThread(const XThread&) = delete;
    XThread& operator=(const XThread&) = delete;

    // One unit of the worker's work. The base version does nothing.
    virtual int Run();

    // Clears the quit flag and a pending suspension and starts a worker with the thread procedure
    // (ThreadProc with this object unless SetThreadProc chose another). A finished worker is joined
    // first. False when a worker is still running or the system cannot start a thread.
    bool Start();
    // Sets the quit flag and wakes the worker's waits; returns at once. Any number of times.
    void Quit();
    // Waits, without a time limit, until the worker has ended. At once when there is no worker or when
    // called on the worker itself.
    void Join();
    // Asks the worker to pause after its current Run (state 2). Nothing when there is no worker.
    void Suspend();
    // Ends a pause, or cancels a pause not yet begun (state 1). Nothing when there is no worker.
    void Resume();
    // Ends the current period wait, or the next one when a Run is under way, so that the next Run comes
    // at once: for a caller that waits for what the worker does. A suspension stays in force.
    void RunSoon();

    // The common thread procedure: Run, then wait the period (or while suspended), until the quit
    // flag is seen. The argument is the XThread.
    static unsigned ThreadProc(void* argument);

    // REQUIRES: no worker running (set before Start).
    void SetThreadProc(ThreadProcedure procedure, void* argument);
    void SetName(const XStringA& name);
    XStringA GetName() const;
    // Milliseconds between two Run calls; takes effect from the next wait.
    void SetPeriod(unsigned milliseconds) { m_nPeriod.store(milliseconds); }
    // kThreadCreated .. kThreadFinished; for diagnostics.
    int GetState() const { return m_nState.load(); }
    bool IsQuitting() const { return m_bTerminateThread.load(); }
    // True on the worker of this object.
    bool IsWorkerThread() const;

protected:
    // Sleeps up to the given milliseconds, ending early when Quit is called; true when quitting. For a
    // Run that has to wait inside itself (a retry delay) without delaying shutdown.
    bool WaitForQuit(unsigned milliseconds);
    // After a Run: waits the period and then while suspended; false when the loop must end. For a class
    // that sets a thread procedure of its own with the same loop as ThreadProc.
    bool WaitBetweenRuns();
    // How a bounded wait between runs ended.
    enum class WaitEnd { kRunNext, kTimedOut, kQuit };
    // WaitBetweenRuns with a bound on the suspension: kTimedOut when still suspended after milliseconds
    // (the worker then does what it does when it has been idle that long, and waits again).
    WaitEnd WaitBetweenRunsFor(unsigned milliseconds);

private:
    static void WorkerMain(XThread* self, ThreadProcedure procedure, void* argument);
    // The period between two runs, ended early by a quit, a suspension or RunSoon. REQUIRES: lock holds
    // m_mutexWake.
    void WaitPeriod(std::unique_lock<std::mutex>& lock);
    void MarkFinished();

    mutable std::mutex m_mutexName;
    XStringA m_strName;

    std::atomic<unsigned> m_nPeriod{kDefaultPeriod};
    std::atomic<int> m_nState{kThreadCreated};
    std::atomic<bool> m_bTerminateThread{false};

    // Guards the suspension flag and the moments the worker goes to sleep; the quit flag is also
    // written under it so that a Quit cannot slip between a check and a wait.
    std::mutex m_mutexWake;
    std::condition_variable m_condWake;
    bool m_bSuspendRequested = false;
    bool m_bRunSoon = false;
    bool m_bHasWorker = false;

    // Guards the worker object itself: Start, Join and the destructor.
    std::mutex m_mutexWorker;
    std::thread m_thread;
    ThreadProcedure m_pfnThreadProc = nullptr;
    void* m_pThreadArgument = nullptr;
    std::atomic<std::thread::id> m_idWorker{};
};
