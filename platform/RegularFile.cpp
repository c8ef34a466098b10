// Opening without blocking, checking the descriptor, and reading the whole file.
#include "RegularFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SecureWipe.h"

namespace {

// The descriptor of the path opened for reading, or -1 with the reason. O_NONBLOCK keeps the open of a
// FIFO from waiting for a writer.
int OpenForReading(const XStringA& strPath, XStringA& strError)
{
    int fd = -1;
    do {
        fd = ::open(strPath.GetBuffer(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) strError.Format("%s: %s", strPath.GetBuffer(), std::strerror(errno));
    return fd;
}

// nSize gets the size of the opened file when it is a regular file of at most nMaxBytes; else false
// with the reason.
bool CheckOpened(int fd, const XStringA& strPath, long long nMaxBytes, long long& nSize, XStringA& strError)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        strError.Format("%s: not a regular file", strPath.GetBuffer());
        return false;
    }
    if (info.st_size > nMaxBytes) {
        strError.Format("%s: larger than %d MiB", strPath.GetBuffer(), static_cast<int>(nMaxBytes >> 20));
        return false;
    }
    nSize = info.st_size;
    return true;
}

// What the file held when it was checked: a file that grows meanwhile is read up to that size.
bool ReadOpened(int fd, const XStringA& strPath, long long nSize, std::vector<unsigned char>& out,
                XStringA& strError)
{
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
    out.resize(nTotal);
    return bOk;
}

// The path the descriptor stands for, as the kernel keeps it; empty when it cannot be told.
XStringA OpenedPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t nLength = ::readlink(link, target, sizeof(target) - 1);
    if (nLength <= 0 || nLength >= static_cast<ssize_t>(sizeof(target) - 1)) return XStringA();
    target[nLength] = '\0';
    return XStringA(target);
}

bool CheckAndRead(int fd, const XStringA& strPath, long long nMaxBytes, std::vector<unsigned char>& out,
                  XStringA& strError)
{
    long long nSize = 0;
    const bool bRead =
        CheckOpened(fd, strPath, nMaxBytes, nSize, strError) && ReadOpened(fd, strPath, nSize, out, strError);
    ::close(fd);
    return bRead;
}

}  // namespace

FileReadResult ReadRegularFileIf(const XStringA& strPath, const std::function<bool(const XStringA&)>& accept,
                                 long long nMaxBytes, std::vector<unsigned char>& out, XStringA& strError)
{
    SecureWipe(out.data(), out.size());
    out.clear();
    if (strPath.IsEmpty()) {
        strError = "no file name";
        return FileReadResult::kUnreadable;
    }
    // A path outside is refused before it is opened: opening some device nodes has effects of its own.
    char resolved[PATH_MAX];
    if (::realpath(strPath.GetBuffer(), resolved) == nullptr) {
        strError.Format("%s: %s", strPath.GetBuffer(), std::strerror(errno));
        return FileReadResult::kUnreadable;
    }
    const XStringA strReal(resolved);
    if (!accept(strReal)) {
        strError.Format("%s: not in a folder that may be read", strPath.GetBuffer());
        return FileReadResult::kRefused;
    }
    const int fd = OpenForReading(strReal, strError);
    if (fd < 0) return FileReadResult::kUnreadable;
    const XStringA strOpened = OpenedPath(fd);
    if (strOpened.IsEmpty() || !accept(strOpened)) {
        ::close(fd);
        strError.Format("%s: not in a folder that may be read", strPath.GetBuffer());
        return FileReadResult::kRefused;
    }
    return CheckAndRead(fd, strPath, nMaxBytes, out, strError) ? FileReadResult::kRead
                                                               : FileReadResult::kUnreadable;
}
