/*
 * Gathers descriptors into one poll set and waits on them together: Add returns the index that
 * Result takes, and Wait fills in the events that Result reads.
 */
#include "CSocketPoller.h"

#include <cerrno>
#include <cstddef>

int CSocketPoller::Add(int fd, bool bWantWrite)
{
    short events = POLLIN | POLLRDHUP;
    if (bWantWrite) events |= POLLOUT;
    m_entries.push_back(pollfd{fd, events, 0});
    return static_cast<int>(m_entries.size()) - 1;
}

int CSocketPoller::Wait(int nMs)
{
    int ready;
    do {
        ready = ::poll(m_entries.data(), static_cast<nfds_t>(m_entries.size()), nMs < 0 ? -1 : nMs);
    } while (ready < 0 && errno == EINTR);
    return ready < 0 ? -errno : ready;
}

SocketReady CSocketPoller::Result(int nIndex) const
{
    SocketReady ready;
    if (nIndex < 0 || nIndex >= GetCount()) return ready;
    const short revents = m_entries[static_cast<std::size_t>(nIndex)].revents;
    ready.bReadable = (revents & POLLIN) != 0;
    ready.bWritable = (revents & POLLOUT) != 0;
    // Can be set together with bReadable, as bytes sent before the close may still be waiting to
    // be read.
    ready.bPeerClosed = (revents & (POLLRDHUP | POLLHUP)) != 0;
    ready.bError = (revents & (POLLERR | POLLNVAL)) != 0;
    return ready;
}
