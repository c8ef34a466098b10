#include "CUdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "SecureWipe.h"
#include "Trace.h"

namespace {

sockaddr_in MakeAddress(const std::array<unsigned char, 4>& address, int nPort)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    std::memcpy(&result.sin_addr.s_addr, address.data(), address.size());
    result.sin_port = htons(static_cast<unsigned short>(nPort));
    return result;
}

bool SetUdpOption(int fd, int nLevel, int nName, int nValue)
{
    return ::setsockopt(fd, nLevel, nName, &nValue, sizeof(nValue)) == 0;
}

}  // namespace

CUdpSocket::CUdpSocket(DataCallback callback, int nInterface)
    : m_callback(std::move(callback)), m_nInterface(nInterface)
{
    m_UdpThread.SetName("m_UdpThread");
}

CUdpSocket::~CUdpSocket()
{
    Close();
}

bool CUdpSocket::Create(const std::array<unsigned char, 4>& addrLocal, int nLocalPort,
                        const std::array<unsigned char, 4>& addrRemote, int nRemotePort)
{
    if (m_fd >= 0) return false;
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_fd < 0) {
        TRACE_ERROR("CUdpSocket::Create", "socket error : %d", errno);
        return false;
    }
    // The receive time-out only matters to a blocking read, which this socket never makes; it is set
    // so that a socket switched back to blocking could not hang its thread.
    const timeval receiveTimeout{0, 500 * 1000};
    if (!SetUdpOption(m_fd, SOL_SOCKET, SO_BROADCAST, 1) ||
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof(receiveTimeout)) != 0 ||
        !SetUdpOption(m_fd, SOL_SOCKET, SO_REUSEADDR, 1)) {
        TRACE_ERROR("CUdpSocket::Create", "setsockopt error : %d", errno);
        Close();
        return false;
    }
    if (!m_eventClose.IsValid()) {
        TRACE_ERROR("CUdpSocket::Create", "WSACreateEvent fail : %d", EMFILE);
        Close();
        return false;
    }
    const sockaddr_in local = MakeAddress(addrLocal, nLocalPort);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        TRACE_ERROR("CUdpSocket::Create", "Cannot bind address to socket : %d", errno);
        Close();
        return false;
    }
    const int nFlags = ::fcntl(m_fd, F_GETFL);
    if (nFlags < 0 || ::fcntl(m_fd, F_SETFL, nFlags | O_NONBLOCK) != 0) {
        TRACE_ERROR("CUdpSocket::Create", "WSAEventSelect error : %d", errno);
        Close();
        return false;
    }
    m_addrRemote = addrRemote;
    m_nRemotePort = nRemotePort;
    m_eventClose.Reset();
    m_UdpThread.SetThreadProc(&CUdpSocket::UdpThreadProc, this);
    if (!m_UdpThread.Start()) {
        TRACE_ERROR("CUdpSocket::Create", "cannot start the receive thread");
        Close();
        return false;
    }
    return true;
}

int CUdpSocket::Send(const void* pBytes, int nCount)
{
    if (m_fd < 0 || pBytes == nullptr || nCount <= 0) return 0;
    const sockaddr_in remote = MakeAddress(m_addrRemote, m_nRemotePort);
    ssize_t nSent;
    do {
        nSent = ::sendto(m_fd, pBytes, static_cast<size_t>(nCount), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&remote), sizeof(remote));
    } while (nSent < 0 && errno == EINTR);
    if (nSent < 0) {
        TRACE_ERROR("CUdpSocket::Send", "Error :(%d)", errno);
        return -1;
    }
    return static_cast<int>(nSent);
}

void CUdpSocket::Close()
{
    m_UdpThread.Quit();
    m_eventClose.Signal();
    m_UdpThread.Join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

unsigned CUdpSocket::UdpThreadProc(void* pArgument)
{
    static_cast<CUdpSocket*>(pArgument)->UdpThreadLoop();
    return 0;
}

void CUdpSocket::UdpThreadLoop()
{
    while (!m_UdpThread.IsQuitting()) {
        pollfd entries[2] = {{m_fd, POLLIN, 0}, {m_eventClose.GetFd(), POLLIN, 0}};
        const int nReady = ::poll(entries, 2, -1);
        if (m_UdpThread.IsQuitting() || (entries[1].revents & POLLIN) != 0) break;
        if (nReady < 0) {
            if (errno == EINTR) continue;
            if (errno == EBADF) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if ((entries[0].revents & POLLNVAL) != 0) {
            TRACE("CUdpSocket::UdpThreadLoop", "Client closed the socket!!!");
            break;
        }
        if ((entries[0].revents & POLLERR) != 0) {
            int nError = 0;
            socklen_t nLength = sizeof(nError);
            ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &nError, &nLength);
            if (nError != 0) TRACE_ERROR("CUdpSocket::UdpThreadLoop", "FD_READ Event error=%d", nError);
        }
        if ((entries[0].revents & POLLIN) != 0 && !ReceiveAll()) break;
    }
}

bool CUdpSocket::ReceiveAll()
{
    // Each datagram goes to the callback on its own, so that an answer never starts in the middle of
    // the buffer; the bytes past kMaxDatagram of a longer one are dropped by the system.
    unsigned char buffer[kMaxDatagram];
    bool bAlive = true;
    while (bAlive && !m_UdpThread.IsQuitting()) {
        const ssize_t nRead = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (nRead < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // A refused earlier send reports itself here; the socket still works.
            if (errno == ECONNREFUSED) continue;
            TRACE_ERROR("CUdpSocket::UdpThreadLoop", "FD_READ Event error=%d", errno);
            bAlive = errno != EBADF;
            break;
        }
        if (m_callback) m_callback(buffer, static_cast<int>(nRead), m_nInterface);
    }
    SecureWipe(buffer, sizeof(buffer));
    return bAlive;
}
