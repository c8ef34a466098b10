// An event that wakes a thread waiting in poll() on a socket: one eventfd that stays readable from
// Signal until Reset. Signal is safe from any thread; Reset belongs to the thread that owns the waits.
#pragma once

class CWakeEvent
{
public:
    // Makes the eventfd; IsValid tells whether that worked.
    CWakeEvent();
    ~CWakeEvent();
    CWakeEvent(const CWakeEvent&) = delete;
    CWakeEvent& operator=(const CWakeEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // The descriptor to put into a poll set (POLLIN), -1 when the event could not be made.
    int GetFd() const { return m_fd; }
    // Makes every current and later wait on the descriptor return until Reset.
    void Signal();
    // Clears a signal.
    void Reset();
    bool IsSignalled() const;

private:
    int m_fd = -1;
};
