#include "CListenSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The text of an IPv4 or IPv6 socket address, with its port.
bool AddressText(const sockaddr_storage& address, XStringA* pText, int* pnPort)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text)) == nullptr) return false;
        *pnPort = ntohs(v6.sin6_port);
    } else if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        if (::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text)) == nullptr) return false;
        *pnPort = ntohs(v4.sin_port);
    } else {
        return false;
    }
    *pText = text;
    return true;
}

}  // namespace

CListenSocket::~CListenSocket()
{
    Close();
}

int CListenSocket::Open(int nPort, ListenScope scope, bool bIPv6, ListenStep* pStep)
{
    Close();
    const auto fail = [&](ListenStep step) {
        const int error = errno;
        *pStep = step;
        Close();
        return -error;
    };
    m_fd = ::socket(bIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0) return fail(ListenStep::kSocket);
    // Connections of a previous run that linger in TIME_WAIT must not keep a restarted server from
    // its port; Linux still refuses a second listener on the same port.
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    const bool bAll = scope == ListenScope::kAllAddresses;
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (bIPv6) {
        // IPv4 peers come through the IPv4 socket, so this one takes IPv6 alone.
        ::setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof(one));
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = bAll ? in6addr_any : in6addr_loopback;
        address.sin6_port = htons(static_cast<unsigned short>(nPort));
        length = sizeof(sockaddr_in6);
    } else {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(bAll ? INADDR_ANY : INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<unsigned short>(nPort));
        length = sizeof(sockaddr_in);
    }
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&storage), length) != 0)
        return fail(ListenStep::kBind);
    if (::listen(m_fd, SOMAXCONN) != 0) return fail(ListenStep::kListen);
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(ListenStep::kNonBlocking);
    *pStep = ListenStep::kNone;
    return 0;
}

int CListenSocket::Accept(XStringA* pAddress, int* pnPort) const
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    int fd;
    do {
        fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    if (!AddressText(peer, pAddress, pnPort)) {
        *pAddress = "";
        *pnPort = 0;
    }
    return fd;
}

int CListenSocket::GetWaitingCount() const
{
    // For a listening socket Linux reports its accept queue's length as the unacknowledged count.
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (m_fd < 0 || ::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
    return static_cast<int>(info.tcpi_unacked);
}

int CListenSocket::GetPort() const
{
    XStringA text;
    int nPort = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return AddressText(address, &text, &nPort) ? nPort : 0;
}

XStringA CListenSocket::GetAddressText() const
{
    XStringA text;
    int nPort = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return text;
    return AddressText(address, &text, &nPort) ? text : XStringA();
}

void CListenSocket::Close()
{
    if (m_fd < 0) return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_fd = -1;
}

void CListenSocket::Refuse(int fd)
{
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
