// The listening TCP socket of a server: IPv4, all local addresses, non-blocking, with a wrapper for
// accept that hands out non-blocking connections with their peer's address. Open, Close and the
// destructor belong to the owner's thread; Accept and the descriptor to the one listening thread.
#pragma once

#include "XStringA.h"

// The step of Open that failed, so that the caller can name it.
enum class ListenStep {
    kNone,
    kSocket,
    kBind,
    kListen,
    kNonBlocking,
};

class CListenSocket
{
public:
    CListenSocket() = default;
    ~CListenSocket();
    CListenSocket(const CListenSocket&) = delete;
    CListenSocket& operator=(const CListenSocket&) = delete;

    // Listens on all local IPv4 addresses at the port (0 picks a free one) with the system's largest
    // backlog: 0, or -errno with *pStep naming the failed step.
    int Open(int nPort, ListenStep* pStep);
    // One waiting connection: its descriptor (non-blocking, close-on-exec) with the peer's dotted
    // address and port, -EAGAIN when none waits, else -errno.
    int Accept(XStringA* pAddress, int* pnPort) const;
    // The port actually bound, 0 when not open.
    int GetPort() const;
    int GetFd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Stops listening and releases the descriptor. REQUIRES: no other thread waits on it.
    void Close();

    // Shuts down and closes a descriptor that Accept handed out and that is then refused.
    static void Refuse(int fd);

private:
    int m_fd = -1;
};
