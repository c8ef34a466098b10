// A readiness set of sockets kept by the kernel (epoll): sockets are added, changed and removed as
// connections come and go, from any thread, and one thread waits for those that are ready, at a cost
// that does not grow with the sockets that are not. Each socket is named by a key of its owner's
// choosing. Add, Watch, Remove and Wait are safe from any thread (the kernel serialises them).
#pragma once

#include <cstdint>
#include <vector>

#include "CSocketPoller.h"

class CEpollSet
{
public:
    // One ready socket.
    struct Ready
    {
        std::uint64_t nKey = 0;
        SocketReady ready;
    };

    // Makes the set; IsValid tells whether that worked.
    CEpollSet();
    ~CEpollSet();
    CEpollSet(const CEpollSet&) = delete;
    CEpollSet& operator=(const CEpollSet&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // Watches the descriptor for reading and the peer's close, and for room to send when bWantWrite:
    // false when the system refuses (the error number in *pnError).
    bool Add(int fd, std::uint64_t nKey, bool bWantWrite, int* pnError = nullptr);
    // Changes what is watched: bytes to read (the peer's close is always watched) and room to send.
    bool Watch(int fd, std::uint64_t nKey, bool bWantRead, bool bWantWrite);
    // Stops watching the descriptor. REQUIRES: it is still open.
    void Remove(int fd);
    // Waits without a time limit (nMs < 0) or up to nMs for at most nMax ready sockets, which replace
    // the contents of *pReady: their count, or -errno.
    int Wait(int nMs, int nMax, std::vector<Ready>* pReady);

private:
    int m_fd = -1;
};
