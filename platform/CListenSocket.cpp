#include "CListenSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

CListenSocket::~CListenSocket()
{
    Close();
}

int CListenSocket::Open(int nPort, ListenStep* pStep)
{
    Close();
    const auto fail = [&](ListenStep step) {
        const int error = errno;
        *pStep = step;
        Close();
        return -error;
    };
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_fd < 0) return fail(ListenStep::kSocket);
    // Connections of a previous run that linger in TIME_WAIT must not keep a restarted server from
    // its port; Linux still refuses a second listener on the same port.
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<unsigned short>(nPort));
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return fail(ListenStep::kBind);
    if (::listen(m_fd, SOMAXCONN) != 0) return fail(ListenStep::kListen);
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(ListenStep::kNonBlocking);
    *pStep = ListenStep::kNone;
    return 0;
}

int CListenSocket::Accept(XStringA* pAddress, int* pnPort) const
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int fd;
    do {
        fd = ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
    *pAddress = text;
    *pnPort = ntohs(peer.sin_port);
    return fd;
}

int CListenSocket::GetPort() const
{
    if (m_fd < 0) return 0;
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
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
