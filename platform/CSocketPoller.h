// One poll() over a wake descriptor and a few sockets, rebuilt by its owner before each wait. Owned and
// used by one thread.
#pragma once

#include <poll.h>

#include <vector>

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
    // Forgets the descriptors; the room they took stays for the next set.
    void Clear() { m_entries.clear(); }
    // Adds a descriptor watched for reading and the peer's close, and for room to send when
    // bWantWrite: its index.
    int Add(int fd, bool bWantWrite);
    // Waits without a time limit (nMs < 0) or up to nMs: the number of ready descriptors, or -errno.
    int Wait(int nMs);
    SocketReady Result(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<pollfd> m_entries;
};
