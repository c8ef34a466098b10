#include "ScriptedResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

int OpenUdp(const char* szAddress, int nPort)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int nOn = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<unsigned short>(nPort));
    ::inet_pton(AF_INET, szAddress, &local.sin_addr);
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ScriptedResponder::ScriptedResponder(std::vector<Datagram> script) : m_script(std::move(script))
{}

ScriptedResponder::~ScriptedResponder()
{
    if (m_thread.joinable()) {
        const std::uint64_t nOne = 1;
        (void)::write(m_fdWake, &nOne, sizeof(nOne));
        m_thread.join();
    }
    for (int fd : {m_fdKind1, m_fdKind2, m_fdWake}) {
        if (fd >= 0) ::close(fd);
    }
}

bool ScriptedResponder::Start()
{
    m_fdWake = ::eventfd(0, EFD_CLOEXEC);
    m_fdKind1 = OpenUdp("0.0.0.0", 48781);
    m_fdKind2 = OpenUdp("0.0.0.0", 3337);
    if (m_fdWake < 0 || m_fdKind1 < 0 || m_fdKind2 < 0) return false;
    m_thread = std::thread(&ScriptedResponder::Serve, this);
    return true;
}

bool ScriptedResponder::WaitDone(int nTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutexDone);
    return m_condDone.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [this] { return m_bDone; });
}

void ScriptedResponder::Serve()
{
    pollfd fds[3] = {{m_fdWake, POLLIN, 0}, {m_fdKind1, POLLIN, 0}, {m_fdKind2, POLLIN, 0}};
    while (::poll(fds, 3, -1) > 0 || errno == EINTR) {
        if (fds[0].revents != 0) return;
        for (int i = 1; i < 3; ++i) {
            if (fds[i].revents == 0) continue;
            char buffer[64];
            sockaddr_in sender{};
            socklen_t nLength = sizeof(sender);
            if (::recvfrom(fds[i].fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&sender),
                           &nLength) < 0)
                continue;
            SendScript(fds[i].fd, &sender, nLength);
            std::lock_guard<std::mutex> lock(m_mutexDone);
            m_bDone = true;
            m_condDone.notify_all();
            return;
        }
    }
}

void ScriptedResponder::SendScript(int fdRequest, const void* pSender, unsigned nSenderLength)
{
    for (const Datagram& datagram : m_script) {
        int fd = fdRequest;
        if (!datagram.strSource.empty()) fd = OpenUdp(datagram.strSource.c_str(), 0);
        if (fd < 0) continue;
        ::sendto(fd, datagram.strBytes.data(), datagram.strBytes.size(), 0,
                 static_cast<const sockaddr*>(pSender), nSenderLength);
        if (fd != fdRequest) ::close(fd);
    }
}
