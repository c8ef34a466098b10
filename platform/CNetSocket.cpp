#include "CNetSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int SetIntOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof(value)) == 0 ? 0 : -errno;
}

}  // namespace

CNetSocket::~CNetSocket()
{
    Close();
}

int CNetSocket::Create()
{
    if (m_fd >= 0) Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return m_fd >= 0 ? 0 : -errno;
}

void CNetSocket::Adopt(int fd)
{
    if (m_fd >= 0) Close();
    m_fd = fd;
}

int CNetSocket::StartConnect(const XStringA& address, int port)
{
    if (m_fd < 0) return -EBADF;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    unsigned nAddress = 0;
    if (port < 1 || port > 65535 || !ParseIPv4(address, &nAddress)) return -EINVAL;
    peer.sin_addr.s_addr = nAddress;
    peer.sin_port = htons(static_cast<unsigned short>(port));
    // A connect interrupted by a signal goes on in the background; the wait for writability sees its
    // end, exactly as for EINPROGRESS.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) == 0) return 0;
    return errno == EINTR ? -EINPROGRESS : -errno;
}

NetWait CNetSocket::WaitWritable(int ms, int wakeFd, int* pnError) const
{
    return Wait(POLLOUT, ms, wakeFd, pnError);
}

NetWait CNetSocket::WaitReadable(int ms, int wakeFd, int* pnError) const
{
    return Wait(POLLIN, ms, wakeFd, pnError);
}

NetWait CNetSocket::Wait(short events, int ms, int wakeFd, int* pnError) const
{
    pollfd entries[2] = {{m_fd, events, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 2 : 1;
    int ready;
    do {
        ready = ::poll(entries, count, ms < 0 ? 0 : ms);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        if (pnError != nullptr) *pnError = -errno;
        return NetWait::kFailed;
    }
    if (count == 2 && (entries[1].revents & POLLIN) != 0) return NetWait::kWoken;
    if (ready == 0) return NetWait::kTimeout;
    if ((entries[0].revents & POLLNVAL) != 0) {
        if (pnError != nullptr) *pnError = -EBADF;
        return NetWait::kFailed;
    }
    return NetWait::kReady;
}

int CNetSocket::TakePendingError() const
{
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -errno;
    return -error;
}

int CNetSocket::SetSendWait(int ms) const
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -errno;
    // Receive and Send keep their own no-wait flag, so only SendWaiting blocks, and never longer than
    // this. A zero time-out would mean "for ever", so the shortest wait is one millisecond.
    const int wait = ms < 1 ? 1 : ms;
    const timeval limit{wait / 1000, static_cast<suseconds_t>((wait % 1000) * 1000)};
    return ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) == 0 ? 0 : -errno;
}

int CNetSocket::SetKeepAlive(int idleMs, int intervalMs) const
{
    const int idle = idleMs < 1000 ? 1 : idleMs / 1000;
    const int interval = intervalMs < 1000 ? 1 : intervalMs / 1000;
    int result = SetIntOption(m_fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    if (result == 0) result = SetIntOption(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, idle);
    if (result == 0) result = SetIntOption(m_fd, IPPROTO_TCP, TCP_KEEPINTVL, interval);
    return result;
}

int CNetSocket::SetLinger(int seconds) const
{
    const linger value{1, seconds};
    return ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &value, sizeof(value)) == 0 ? 0 : -errno;
}

int CNetSocket::SetNoDelay() const
{
    return SetIntOption(m_fd, IPPROTO_TCP, TCP_NODELAY, 1);
}

int CNetSocket::Shutdown() const
{
    return ::shutdown(m_fd, SHUT_RDWR) == 0 ? 0 : -errno;
}

int CNetSocket::Close()
{
    if (m_fd < 0) return 0;
    // Linux releases the descriptor even when close reports EINTR, so it is never retried.
    const int result = ::close(m_fd) == 0 ? 0 : -errno;
    m_fd = -1;
    return result;
}

int CNetSocket::Send(const void* pBytes, int nLength) const
{
    ssize_t sent;
    do {
        sent = ::send(m_fd, pBytes, static_cast<size_t>(nLength), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    return static_cast<int>(sent);
}

int CNetSocket::SendWaiting(const void* pBytes, int nLength) const
{
    // A send interrupted by a signal after some bytes went out reports those bytes; one interrupted
    // before is made again.
    ssize_t sent;
    do {
        sent = ::send(m_fd, pBytes, static_cast<size_t>(nLength), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    return static_cast<int>(sent);
}

int CNetSocket::Receive(void* pBuffer, int nLength) const
{
    ssize_t received;
    do {
        received = ::recv(m_fd, pBuffer, static_cast<size_t>(nLength), MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    return static_cast<int>(received);
}

int CNetSocket::Available() const
{
    int count = 0;
    if (::ioctl(m_fd, FIONREAD, &count) != 0) return -errno;
    return count;
}

bool CNetSocket::PeerClosed(int* pnError) const
{
    if (pnError != nullptr) *pnError = 0;
    pollfd entry{m_fd, POLLIN | POLLRDHUP, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    const bool broken = (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    if (!broken && (entry.revents & POLLRDHUP) == 0) return false;
    if (!broken && Available() > 0) return false;
    if (pnError != nullptr) *pnError = (entry.revents & POLLNVAL) != 0 ? -EBADF : TakePendingError();
    return true;
}

XStringA CNetSocket::ErrorText(int nError)
{
    char buffer[128];
    // The GNU form returns the text, which may or may not be the buffer.
    const char* text = ::strerror_r(nError < 0 ? -nError : nError, buffer, sizeof(buffer));
    return XStringA(text);
}

bool CNetSocket::ParseIPv4(const XStringA& strAddress, unsigned* pnAddress)
{
    const char* pText = strAddress.GetBuffer();
    unsigned char parts[4] = {};
    int nPart = 0;
    int nDigits = 0;
    int nValue = 0;
    for (int i = 0; i <= strAddress.GetLength(); ++i) {
        const char c = i < strAddress.GetLength() ? pText[i] : '.';
        if (c >= '0' && c <= '9') {
            if (++nDigits > 3) return false;
            nValue = nValue * 10 + (c - '0');
            continue;
        }
        if (c != '.' || nDigits == 0 || nValue > 255 || nPart == 4) return false;
        parts[nPart++] = static_cast<unsigned char>(nValue);
        nDigits = 0;
        nValue = 0;
    }
    if (nPart != 4) return false;
    if (pnAddress != nullptr) std::memcpy(pnAddress, parts, sizeof(parts));
    return true;
}
