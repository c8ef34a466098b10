#include "CEpollSet.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace {

epoll_event MakeEvent(std::uint64_t nKey, bool bWantRead, bool bWantWrite)
{
    epoll_event event{};
    event.events = EPOLLRDHUP | (bWantRead ? EPOLLIN : 0u) | (bWantWrite ? EPOLLOUT : 0u);
    event.data.u64 = nKey;
    return event;
}

}  // namespace

CEpollSet::CEpollSet() : m_fd(::epoll_create1(EPOLL_CLOEXEC))
{}

CEpollSet::~CEpollSet()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool CEpollSet::Add(int fd, std::uint64_t nKey, bool bWantWrite, int* pnError)
{
    epoll_event event = MakeEvent(nKey, true, bWantWrite);
    if (::epoll_ctl(m_fd, EPOLL_CTL_ADD, fd, &event) == 0) return true;
    if (pnError != nullptr) *pnError = errno;
    return false;
}

bool CEpollSet::Watch(int fd, std::uint64_t nKey, bool bWantRead, bool bWantWrite)
{
    epoll_event event = MakeEvent(nKey, bWantRead, bWantWrite);
    return ::epoll_ctl(m_fd, EPOLL_CTL_MOD, fd, &event) == 0;
}

void CEpollSet::Remove(int fd)
{
    epoll_event event{};
    ::epoll_ctl(m_fd, EPOLL_CTL_DEL, fd, &event);
}

int CEpollSet::Wait(int nMs, int nMax, std::vector<Ready>* pReady)
{
    // Kept from wait to wait: a wait comes with every request a busy server reads.
    thread_local std::vector<epoll_event> events;
    events.resize(static_cast<std::size_t>(nMax > 0 ? nMax : 1));
    int count;
    do {
        count = ::epoll_wait(m_fd, events.data(), static_cast<int>(events.size()), nMs < 0 ? -1 : nMs);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return -errno;
    pReady->resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const epoll_event& event = events[static_cast<std::size_t>(i)];
        Ready& ready = (*pReady)[static_cast<std::size_t>(i)];
        ready.nKey = event.data.u64;
        ready.ready.bReadable = (event.events & EPOLLIN) != 0;
        ready.ready.bWritable = (event.events & EPOLLOUT) != 0;
        ready.ready.bPeerClosed = (event.events & (EPOLLRDHUP | EPOLLHUP)) != 0;
        ready.ready.bError = (event.events & EPOLLERR) != 0;
    }
    return count;
}
