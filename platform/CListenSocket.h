// One listening TCP socket of a server: IPv4 or IPv6, on the loopback address or on every address,
// non-blocking, with a wrapper for accept that hands out non-blocking connections with their peer's
// address. Open, Close and the destructor belong to the owner's thread; Accept and the descriptor to
// the one listening thread.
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

// Where a server listens: only this computer's loopback addresses, or every address (its printers
// shared on the network).
enum class ListenScope {
    kLoopback,
    kAllAddresses,
};

class CListenSocket
{
public:
    CListenSocket() = default;
    ~CListenSocket();
    CListenSocket(const CListenSocket&) = delete;
    CListenSocket& operator=(const CListenSocket&) = delete;

    // Listens at the port (0 picks a free one) with the system's largest backlog: on 127.0.0.1 or
    // 0.0.0.0, or with bIPv6 on ::1 or :: (IPv6 only; IPv4 peers come through the IPv4 socket). 0, or
    // -errno with *pStep naming the failed step.
    int Open(int nPort, ListenScope scope, bool bIPv6, ListenStep* pStep);
    // One waiting connection: its descriptor (non-blocking, close-on-exec) with the peer's address
    // (dotted IPv4, or IPv6 text such as "::1") and port, -EAGAIN when none waits, else -errno.
    int Accept(XStringA* pAddress, int* pnPort) const;
    // How many connections wait in the backlog to be accepted; -1 when the system does not say.
    int GetWaitingCount() const;
    // The port actually bound, 0 when not open.
    int GetPort() const;
    // The address listened on, as text ("127.0.0.1", "::1", "0.0.0.0", "::"); empty when not open.
    XStringA GetAddressText() const;
    int GetFd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Stops listening and releases the descriptor. REQUIRES: no other thread waits on it.
    void Close();

    // Shuts down and closes a descriptor that Accept handed out and that is then refused.
    static void Refuse(int fd);

private:
    int m_fd = -1;
};
