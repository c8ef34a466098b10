/*
 * Appends bytes to a regular file through a descriptor kept open, and swaps in a whole new text by
 * way of a sibling file. A successful Open comes first, since it records the path, descriptor and
 * size the other calls rely on. Replace ends in Open again, so later appends reach the new file.
 */
#include "CAppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Applies only when open creates the file; an existing one keeps its mode.
constexpr mode_t kOwnerOnly = 0600;

int OpenRetrying(const char* path, int flags)
{
    int fd = -1;
    do {
        fd = ::open(path, flags | O_CLOEXEC, kOwnerOnly);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes every byte, going on after a short write or a signal; false with errno set.
bool WriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the caller's message.
            if (written == 0) errno = EIO;
            return false;
        }
        // If 60 of 100 bytes went out, the next pass writes the remaining 40 from data + 60.
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

void SetError(XStringA& error, const XStringA& path)
{
    error.Format("%s: %s", path.GetBuffer(), std::strerror(errno));
}

}  // namespace

bool CAppendFile::Open(const XStringA& path, XStringA& error)
{
    Close();
    const int fd = OpenRetrying(path.GetBuffer(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY);
    struct stat info
    {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // fstat succeeds on a folder or device and leaves no errno to report.
        if (fd >= 0) errno = EINVAL;
        // Made before close, which may change errno.
        SetError(error, path);
        if (fd >= 0) ::close(fd);
        return false;
    }
    m_strPath = path;
    m_fd = fd;
    m_nSize = info.st_size;
    return true;
}

void CAppendFile::Close()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
    m_nSize = 0;
}

bool CAppendFile::Append(const char* data, std::size_t length, XStringA& error)
{
    if (m_fd < 0) {
        error = "the file is not open";
        return false;
    }
    if (!WriteAll(m_fd, data, length)) {
        SetError(error, m_strPath);
        return false;
    }
    m_nSize += static_cast<long long>(length);
    return true;
}

bool CAppendFile::Replace(const XStringA& text, XStringA& error)
{
    // Close keeps the path, so this is empty only until a first Open succeeds.
    if (m_strPath.IsEmpty()) {
        error = "the file is not open";
        return false;
    }
    const XStringA path = m_strPath;
    const XStringA sibling = path + ".new";
    const int fd = OpenRetrying(sibling.GetBuffer(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY);
    if (fd < 0) {
        SetError(error, sibling);
        return false;
    }
    const bool written = WriteAll(fd, text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
    // The text is taken here because the close below may overwrite errno.
    if (!written) SetError(error, sibling);
    ::close(fd);
    if (!written || ::rename(sibling.GetBuffer(), path.GetBuffer()) != 0) {
        if (written) SetError(error, path);
        ::unlink(sibling.GetBuffer());
        return false;
    }
    // The descriptor still names the old file, which the rename has unlinked.
    return Open(path, error);
}
