// A holder that the desktop interface keeps for a modeless dialog (the message window): Run starts a
// small worker that waits until the owner signals it. Run, Signal and Join are safe from any thread.
//
// Stopping is the owner's work: hide the dialog, ask it to close, Signal, Join, forget the holder.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class CZPNDialog;

class CUIThread
{
public:
    // The message window's resource number.
    static constexpr int kMessageWindowResource = 133;

    CUIThread(CZPNDialog* dialog, int resourceId);
    // Signals and joins a worker that is still waiting.
    virtual ~CUIThread();
    CUIThread(const CUIThread&) = delete;
    CUIThread& operator=(const CUIThread&) = delete;

    // Writes "start" to the main trace; when no worker exists, resets the event and starts one that
    // waits on it without a time limit.
    void Run();
    // Sets the event: a waiting worker ends.
    void Signal();
    // Waits until the worker has ended; at once when there is none.
    void Join();

    CZPNDialog* GetDialog() const { return m_pDialog; }
    int GetResourceId() const { return m_nResourceId; }
    bool HasWorker() const;

private:
    void WaitForEvent();

    CZPNDialog* const m_pDialog;
    const int m_nResourceId;

    // Guards the manual-reset event.
    std::mutex m_mutexEvent;
    std::condition_variable m_condEvent;
    bool m_bEventSet = false;

    // Guards the worker object.
    mutable std::mutex m_mutexWorker;
    std::thread m_thread;
};
