// Opening without blocking, checking the descriptor, and reading the whole file.
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SecureWipe.h"

namespace {

// The descriptor of a readable regular file of at most nMaxBytes, or -1 with the reason; nSize gets
// its size. O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
int OpenRegular(const XStringA& strPath, long long nMaxBytes, long long& nSize, XStringA& strError)
{
    if (strPath.IsEmpty()) {
        strError = "no file name";
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(strPath.GetBuffer(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        strError.Format("%s: %s", strPath.GetBuffer(), std::strerror(errno));
        return -1;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        strError.Format("%s: not a regular file", strPath.GetBuffer());
        ::close(fd);
        return -1;
    }
    if (info.st_size > nMaxBytes) {
        strError.Format("%s: larger than %d MiB", strPath.GetBuffer(), static_cast<int>(nMaxBytes >> 20));
        ::close(fd);
        return -1;
    }
    nSize = info.st_size;
    return fd;
}

}  // namespace

bool CheckRegularFile(const XStringA& strPath, long long nMaxBytes, XStringA& strError)
{
    long long nSize = 0;
    const int fd = OpenRegular(strPath, nMaxBytes, nSize, strError);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool ReadRegularFile(const XStringA& strPath, long long nMaxBytes, std::vector<unsigned char>& out,
                     XStringA& strError)
{
    SecureWipe(out.data(), out.size());
    out.clear();
    long long nSize = 0;
    const int fd = OpenRegular(strPath, nMaxBytes, nSize, strError);
    if (fd < 0) return false;
    // What the file held when it was opened: a file that grows meanwhile is read up to that size.
    out.resize(static_cast<std::size_t>(nSize));
    std::size_t nTotal = 0;
    bool bOk = true;
    while (nTotal < out.size()) {
        const ssize_t nRead = ::read(fd, out.data() + nTotal, out.size() - nTotal);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead < 0) {
            strError.Format("%s: %s", strPath.GetBuffer(), std::strerror(errno));
            bOk = false;
            break;
        }
        if (nRead == 0) break;
        nTotal += static_cast<std::size_t>(nRead);
    }
    ::close(fd);
    out.resize(nTotal);
    return bOk;
}
