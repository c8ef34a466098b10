#include "CSocketPoller.h"

#include <cerrno>
#include <cstddef>

int CSocketPoller::Add(int fd, bool bWantWrite)
{
    if (m_nCount >= kCapacity) return -1;
    short events = POLLIN | POLLRDHUP;
    if (bWantWrite) events |= POLLOUT;
    m_entries[static_cast<std::size_t>(m_nCount)] = pollfd{fd, events, 0};
    return m_nCount++;
}

int CSocketPoller::Wait(int nMs)
{
    int ready;
    do {
        ready = ::poll(m_entries.data(), static_cast<nfds_t>(m_nCount), nMs < 0 ? -1 : nMs);
    } while (ready < 0 && errno == EINTR);
    return ready < 0 ? -errno : ready;
}

SocketReady CSocketPoller::Result(int nIndex) const
{
    SocketReady ready;
    if (nIndex < 0 || nIndex >= m_nCount) return ready;
    const short revents = m_entries[static_cast<std::size_t>(nIndex)].revents;
    ready.bReadable = (revents & POLLIN) != 0;
    ready.bWritable = (revents & POLLOUT) != 0;
    ready.bPeerClosed = (revents & (POLLRDHUP | POLLHUP)) != 0;
    ready.bError = (revents & (POLLERR | POLLNVAL)) != 0;
    return ready;
}
