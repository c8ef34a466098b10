// Keeps a second copy of the program from running on the same home folder: an exclusive advisory lock
// on a file there, held for as long as this object holds it and dropped by the system when the process
// ends, however it ends. One thread at a time.
#pragma once

#include "XStringA.h"

class CInstanceLock
{
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Opens (creating it when missing) and locks the file. False when another process holds the lock
    // (heldElsewhere set) or the file cannot be opened or locked (error says why).
    bool Acquire(const XStringA& path, bool& heldElsewhere, XStringA& error);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
