#include "CDeviceNode.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "PortFailure.h"

namespace {

template <class Call>
auto RetryEintr(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

std::int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CDeviceNode::~CDeviceNode()
{
    Close();
}

void CDeviceNode::Close()
{
    if (m_fd < 0) return;
    // The lock goes with the descriptor; close is not retried, the descriptor is released either way.
    ::close(m_fd);
    m_fd = -1;
}

int CDeviceNode::Open(const XStringA& strPath)
{
    Close();
    if (strPath.IsEmpty()) return -ENOENT;
    const int fd =
        RetryEintr([&] { return ::open(strPath.GetBuffer(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return -errno;
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        return -ENODEV;
    }
    // A device another program (or another port of this one) holds is busy, as an unshared open is.
    if (RetryEintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        const int nError = errno;
        ::close(fd);
        return nError == EWOULDBLOCK ? -EBUSY : -nError;
    }
    m_fd = fd;
    return 0;
}

int CDeviceNode::Read(void* pBuffer, int nLength) const
{
    if (m_fd < 0) return -EBADF;
    if (pBuffer == nullptr || nLength <= 0) return -EINVAL;
    const ssize_t nRead = RetryEintr([&] { return ::read(m_fd, pBuffer, static_cast<size_t>(nLength)); });
    if (nRead > 0) return static_cast<int>(nRead);
    // A terminal without VMIN reads nothing only when it has hung up.
    if (nRead == 0) return -EIO;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -errno;
}

int CDeviceNode::Write(const void* pBytes, int nLength, int nTimeoutMs, int wakeFd) const
{
    if (m_fd < 0) return -EBADF;
    if (pBytes == nullptr || nLength <= 0) return -EINVAL;
    const auto* pNext = static_cast<const unsigned char*>(pBytes);
    const std::int64_t nDeadline = NowMs() + (nTimeoutMs > 0 ? nTimeoutMs : 0);
    int nWritten = 0;
    int nError = 0;
    while (nWritten < nLength) {
        const ssize_t nSent = RetryEintr(
            [&] { return ::write(m_fd, pNext + nWritten, static_cast<size_t>(nLength - nWritten)); });
        if (nSent > 0) {
            nWritten += static_cast<int>(nSent);
            continue;
        }
        if (nSent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            nError = -errno;
            break;
        }
        const std::int64_t nLeft = nDeadline - NowMs();
        if (nLeft <= 0) {
            nError = -ETIMEDOUT;
            break;
        }
        const DeviceWait wait = Wait(POLLOUT, static_cast<int>(nLeft), wakeFd);
        if (wait == DeviceWait::kWoken) {
            nError = -ECANCELED;
            break;
        }
        if (wait == DeviceWait::kFailed) {
            nError = -errno;
            break;
        }
    }
    return nWritten > 0 ? nWritten : nError;
}

DeviceWait CDeviceNode::WaitReadable(int nMilliseconds, int wakeFd) const
{
    return Wait(POLLIN, nMilliseconds, wakeFd);
}

bool CDeviceNode::IsWritable() const
{
    if (m_fd < 0) return false;
    pollfd entry{m_fd, POLLOUT, 0};
    return RetryEintr([&] { return ::poll(&entry, 1, 0); }) > 0 && (entry.revents & POLLOUT) != 0 &&
           (entry.revents & (POLLERR | POLLHUP)) == 0;
}

int CDeviceNode::InputWaiting() const
{
    if (m_fd < 0) return -EBADF;
    int nWaiting = 0;
    return ::ioctl(m_fd, FIONREAD, &nWaiting) == 0 ? nWaiting : -errno;
}

DeviceWait CDeviceNode::Wait(short nEvents, int nMilliseconds, int wakeFd) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return DeviceWait::kFailed;
    }
    pollfd entries[2] = {{m_fd, nEvents, 0}, {wakeFd, POLLIN, 0}};
    const nfds_t nCount = wakeFd >= 0 ? 2 : 1;
    const int nReady =
        RetryEintr([&] { return ::poll(entries, nCount, nMilliseconds < 0 ? 0 : nMilliseconds); });
    if (nReady < 0) return DeviceWait::kFailed;
    if (nCount == 2 && (entries[1].revents & POLLIN) != 0) return DeviceWait::kWoken;
    // An error or hang-up is reported as ready: the next call on the device says what it is.
    if (nReady > 0) return DeviceWait::kReady;
    return DeviceWait::kTimeout;
}

XStringA CDeviceNode::ErrorText(int nError)
{
    return std::strerror(nError < 0 ? -nError : nError);
}

XStringA CDeviceNode::DescribeOpenFailure(int nError)
{
    // Open's own -ENODEV names a path that is no device node: a wrong setting, not a device that went.
    if (nError == -ENODEV) return XStringA("failed : not a device node");
    XStringA strText;
    strText.Format("%s : %@", PortFailureText(ClassifyPortError(nError)), ErrorText(nError));
    return strText;
}
