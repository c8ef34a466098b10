// One poll() over a wake descriptor and a bounded set of sockets, rebuilt by its owner before each
// wait. Owned and used by one thread.
#pragma once

#include <poll.h>

#include <array>

// What a wait found on one descriptor.
struct SocketReady
{
    bool bReadable = false;    // bytes (or the peer's close) are waiting
    bool bWritable = false;    // the send buffer has room
    bool bPeerClosed = false;  // the peer has closed its side (or the connection hung up)
    bool bError = false;       // an error is pending on the socket
};

class CSocketPoller
{
public:
    // Room for a wake descriptor and 64 sockets.
    static constexpr int kCapacity = 65;

    void Clear() { m_nCount = 0; }
    // Adds a descriptor watched for reading and the peer's close, and for room to send when
    // bWantWrite: its index, or -1 when the set is full.
    int Add(int fd, bool bWantWrite);
    // Waits without a time limit (nMs < 0) or up to nMs: the number of ready descriptors, or -errno.
    int Wait(int nMs);
    SocketReady Result(int nIndex) const;
    int GetCount() const { return m_nCount; }

private:
    std::array<pollfd, kCapacity> m_entries{};
    int m_nCount = 0;
};
