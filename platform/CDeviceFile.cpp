#include "CDeviceFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// The time left until a deadline in whole milliseconds, -1 for no deadline.
int MillisecondsLeft(bool bLimited, std::chrono::steady_clock::time_point deadline)
{
    if (!bLimited) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The device numbers of the nodes this process holds open, one entry per open handle.
std::mutex g_mutexOpenDevices;
std::multiset<unsigned long long> g_openDevices;

bool IsHeldOpenHere(unsigned long long nDevice)
{
    std::lock_guard<std::mutex> lock(g_mutexOpenDevices);
    return g_openDevices.count(nDevice) > 0;
}

}  // namespace

CDeviceFile::~CDeviceFile()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    std::lock_guard<std::mutex> lock(g_mutexOpenDevices);
    const auto it = g_openDevices.find(m_nDevice);
    if (it != g_openDevices.end()) g_openDevices.erase(it);
}

int CDeviceFile::Open(const XStringA& strPath)
{
    if (m_fd >= 0 || strPath.IsEmpty()) return -EINVAL;
    int fd;
    do {
        fd = ::open(strPath.GetBuffer(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    struct stat info;
    // Print data goes to devices only: a regular file or a folder named in a port is refused.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        return -ENODEV;
    }
    m_fd = fd;
    m_nDevice = static_cast<unsigned long long>(info.st_rdev);
    std::lock_guard<std::mutex> lock(g_mutexOpenDevices);
    g_openDevices.insert(m_nDevice);
    return 0;
}

int CDeviceFile::CheckOpen(const XStringA& strPath)
{
    CDeviceFile file;
    const int nResult = file.Open(strPath);
    if (nResult != -EBUSY) return nResult;
    struct stat info;
    if (::stat(strPath.GetBuffer(), &info) == 0 && S_ISCHR(info.st_mode) &&
        IsHeldOpenHere(static_cast<unsigned long long>(info.st_rdev)))
        return 0;
    return nResult;
}

bool CDeviceFile::IsSameFile(const XStringA& strFirst, const XStringA& strSecond)
{
    struct stat first;
    struct stat second;
    if (::stat(strFirst.GetBuffer(), &first) != 0 || ::stat(strSecond.GetBuffer(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

XStringA CDeviceFile::ErrorText(int nError)
{
    char buffer[128] = {};
    const char* text = ::strerror_r(nError < 0 ? -nError : nError, buffer, sizeof(buffer));
    return XStringA(text);
}

void CDeviceFile::Cancel()
{
    m_bCancelled = true;
    m_cancelEvent.Signal();
}

CDeviceFile::Wait CDeviceFile::WaitFor(short events, int nMilliseconds, int wakeFd, int* pnError) const
{
    pollfd entries[3] = {{m_fd, events, 0}, {m_cancelEvent.GetFd(), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t count = wakeFd >= 0 ? 3 : 2;
    int ready;
    do {
        ready = ::poll(entries, count, nMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        *pnError = errno;
        return Wait::kFailed;
    }
    if (m_bCancelled || (entries[1].revents & POLLIN) != 0) return Wait::kCancelled;
    if (count == 3 && (entries[2].revents & POLLIN) != 0) return Wait::kWoken;
    if (ready == 0) return Wait::kTimeout;
    if ((entries[0].revents & POLLNVAL) != 0) {
        *pnError = EBADF;
        return Wait::kFailed;
    }
    // Ready, or an error or hang-up that the next read or write reports with its own number.
    return Wait::kReady;
}

int CDeviceFile::Read(void* pBuffer, int nLength, int nMilliseconds, int wakeFd) const
{
    if (m_fd < 0) return -EBADF;
    if (pBuffer == nullptr || nLength <= 0) return -EINVAL;
    if (m_bCancelled) return -ECANCELED;
    int nError = 0;
    switch (WaitFor(POLLIN, nMilliseconds < 0 ? -1 : nMilliseconds, wakeFd, &nError)) {
        case Wait::kReady:
            break;
        case Wait::kTimeout:
        case Wait::kWoken:
            return 0;
        case Wait::kCancelled:
            return -ECANCELED;
        case Wait::kFailed:
            return -nError;
    }
    ssize_t nRead;
    do {
        nRead = ::read(m_fd, pBuffer, static_cast<size_t>(nLength));
    } while (nRead < 0 && errno == EINTR);
    if (nRead > 0) return static_cast<int>(nRead);
    if (nRead == 0) return 0;
    return errno == EAGAIN ? 0 : -errno;
}

int CDeviceFile::Write(const void* pBytes, int nLength, int nMilliseconds, int wakeFd) const
{
    if (m_fd < 0) return -EBADF;
    if (pBytes == nullptr || nLength <= 0) return -EINVAL;
    const bool bLimited = nMilliseconds >= 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(bLimited ? nMilliseconds : 0);
    for (;;) {
        if (m_bCancelled) return -ECANCELED;
        ssize_t nWritten;
        do {
            nWritten = ::write(m_fd, pBytes, static_cast<size_t>(nLength));
        } while (nWritten < 0 && errno == EINTR);
        if (nWritten > 0) return static_cast<int>(nWritten);
        if (nWritten < 0 && errno != EAGAIN) return -errno;
        // The device has no room: wait for it, then try again.
        int nError = 0;
        switch (WaitFor(POLLOUT, MillisecondsLeft(bLimited, deadline), wakeFd, &nError)) {
            case Wait::kReady:
                break;
            case Wait::kTimeout:
                return -ETIMEDOUT;
            case Wait::kWoken:
                return -EINTR;
            case Wait::kCancelled:
                return -ECANCELED;
            case Wait::kFailed:
                return -nError;
        }
    }
}
