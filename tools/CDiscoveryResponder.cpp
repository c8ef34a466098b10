#include "CDiscoveryResponder.h"

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kRequestPort1 = 48781;
constexpr int kRequestPort2 = 3337;
constexpr char kRequest1[] = "FIND";
constexpr char kRequest2[] = "__[I_F]__[PRT_REG]";
constexpr char kAnswerTag1[] = "IMIN";
constexpr char kAnswerTag2[] = "__[I_F]__[REG_RSP]";
// After the tag, MAC and address: the further device data of each kind, sent as zeros.
constexpr int kFurther1 = 16;
constexpr int kFurther2 = 19;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

CDiscoveryResponder::CDiscoveryResponder() = default;

CDiscoveryResponder::~CDiscoveryResponder()
{
    Stop();
}

bool CDiscoveryResponder::SetMac(const XStringA& strMac)
{
    unsigned parts[6];
    char cEnd = 0;
    if (strMac.GetLength() != 17 ||
        std::sscanf(strMac.GetBuffer(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0], &parts[1], &parts[2],
                    &parts[3], &parts[4], &parts[5], &cEnd) != 6)
        return false;
    for (int i = 0; i < 6; ++i) m_mac[i] = static_cast<unsigned char>(parts[i]);
    return true;
}

bool CDiscoveryResponder::SetAddress(const XStringA& strAddress)
{
    unsigned parts[4];
    char cEnd = 0;
    if (std::sscanf(strAddress.GetBuffer(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &cEnd) != 4)
        return false;
    for (unsigned nPart : parts) {
        if (nPart > 255) return false;
    }
    for (int i = 0; i < 4; ++i) m_address[i] = static_cast<unsigned char>(parts[i]);
    return true;
}

bool CDiscoveryResponder::InsideNamedNetNamespace()
{
    struct stat self
    {};
    if (::stat("/proc/thread-self/ns/net", &self) != 0) return false;
    DIR* pFolder = ::opendir("/run/netns");
    if (pFolder == nullptr) return false;
    bool bFound = false;
    while (const dirent* pEntry = ::readdir(pFolder)) {
        const std::string strPath = std::string("/run/netns/") + pEntry->d_name;
        struct stat named
        {};
        if (pEntry->d_name[0] != '.' && ::stat(strPath.c_str(), &named) == 0 && SameFile(self, named)) {
            bFound = true;
            break;
        }
    }
    ::closedir(pFolder);
    return bFound;
}

bool CDiscoveryResponder::OpenPort(int nPort, int& fd)
{
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    const int nOn = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<unsigned short>(nPort));
    // Address reuse lets several emulators in one namespace each receive the broadcast requests.
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn)) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        m_strLastError.Format("cannot open UDP port %d: %s", nPort, std::strerror(errno));
        return false;
    }
    return true;
}

bool CDiscoveryResponder::Start()
{
    if (m_thread.joinable()) {
        m_strLastError = "already started";
        return false;
    }
    if (!InsideNamedNetNamespace()) {
        m_strLastError = "discovery is answered only inside a named network namespace (ip netns exec)";
        return false;
    }
    m_fdWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool bOk = m_fdWake >= 0;
    if (bOk && (m_nKinds & kKind1) != 0) bOk = OpenPort(kRequestPort1, m_fdKind1);
    if (bOk && (m_nKinds & kKind2) != 0) bOk = OpenPort(kRequestPort2, m_fdKind2);
    if (!bOk) {
        Stop();
        return false;
    }
    m_thread = std::thread(&CDiscoveryResponder::Serve, this);
    return true;
}

void CDiscoveryResponder::Stop()
{
    if (m_thread.joinable()) {
        const std::uint64_t nOne = 1;
        while (::write(m_fdWake, &nOne, sizeof(nOne)) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (int* pFd : {&m_fdKind1, &m_fdKind2, &m_fdWake}) {
        if (*pFd >= 0) ::close(*pFd);
        *pFd = -1;
    }
}

void CDiscoveryResponder::Serve()
{
    for (;;) {
        pollfd fds[3] = {{m_fdWake, POLLIN, 0}, {m_fdKind1, POLLIN, 0}, {m_fdKind2, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents != 0) return;
        if (fds[1].revents != 0) AnswerRequests(m_fdKind1, kKind1);
        if (fds[2].revents != 0) AnswerRequests(m_fdKind2, kKind2);
    }
}

void CDiscoveryResponder::AnswerRequests(int fd, int nKind)
{
    const std::string strRequest = nKind == kKind1 ? kRequest1 : kRequest2;
    std::string strAnswer = nKind == kKind1 ? kAnswerTag1 : kAnswerTag2;
    strAnswer.append(reinterpret_cast<const char*>(m_mac.data()), m_mac.size());
    strAnswer.append(reinterpret_cast<const char*>(m_address.data()), m_address.size());
    strAnswer.append(static_cast<std::size_t>(nKind == kKind1 ? kFurther1 : kFurther2), '\0');
    char buffer[256];
    for (;;) {
        sockaddr_in sender{};
        socklen_t nSender = sizeof(sender);
        const ssize_t nRead =
            ::recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&sender), &nSender);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead < 0) return;
        if (static_cast<std::size_t>(nRead) != strRequest.size() ||
            std::memcmp(buffer, strRequest.data(), strRequest.size()) != 0)
            continue;
        if (::sendto(fd, strAnswer.data(), strAnswer.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                     nSender) < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutexCount);
        ++m_nAnswered;
        m_condAnswered.notify_all();
    }
}

int CDiscoveryResponder::GetAnsweredCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexCount);
    return m_nAnswered;
}

bool CDiscoveryResponder::WaitForAnswered(int nCount, int nTimeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutexCount);
    return m_condAnswered.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                   [&] { return m_nAnswered >= nCount; });
}
