#include "CWakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Trace.h"

CWakeEvent::CWakeEvent()
{
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0) TRACE_ERROR("CWakeEvent::CWakeEvent", "eventfd : %d (%s)", errno, std::strerror(errno));
}

CWakeEvent::~CWakeEvent()
{
    if (m_fd >= 0) ::close(m_fd);
}

void CWakeEvent::Signal()
{
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is still signalled, which is all a waiter needs.
    while (::write(m_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

void CWakeEvent::Reset()
{
    if (m_fd < 0) return;
    std::uint64_t count = 0;
    while (::read(m_fd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
}

bool CWakeEvent::IsSignalled() const
{
    if (m_fd < 0) return false;
    pollfd entry{m_fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (entry.revents & POLLIN) != 0;
}
