#include "CMappedLog.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

XStringA ErrorText(const XStringA& path, int error)
{
    XStringA text;
    text.Format("%s: %s", path.GetBuffer(), std::strerror(error));
    return text;
}

// Writes every byte at the start of the descriptor's file; the error number, 0 on success.
int WriteAllOrError(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written == 0 ? EIO : errno;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace

bool CMappedLog::Create(const XStringA& path, const XStringA& text, std::size_t roomBytes, XStringA& error)
{
    const std::size_t used = static_cast<std::size_t>(text.GetLength());
    if (roomBytes < used) roomBytes = used;
    const XStringA sibling = path + ".new";
    int fd = -1;
    do {
        fd = ::open(sibling.GetBuffer(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = ErrorText(sibling, errno);
        return false;
    }
    // The room is reserved now: a write into the map of a file whose blocks the disk cannot give ends
    // the process.
    int problem = WriteAllOrError(fd, text.GetBuffer(), used);
    if (problem == 0 && roomBytes > 0) problem = ::posix_fallocate(fd, 0, static_cast<off_t>(roomBytes));
    void* map = MAP_FAILED;
    if (problem == 0 && roomBytes > 0) {
        map = ::mmap(nullptr, roomBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) problem = errno;
    }
    if (problem == 0 && ::rename(sibling.GetBuffer(), path.GetBuffer()) != 0) problem = errno;
    ::close(fd);
    if (problem != 0) {
        if (map != MAP_FAILED) ::munmap(map, roomBytes);
        ::unlink(sibling.GetBuffer());
        error = ErrorText(path, problem);
        return false;
    }
    Close();
    m_strPath = path;
    m_pMap = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
    m_nRoom = roomBytes;
    m_nUsed = used;
    return true;
}

void CMappedLog::Close()
{
    if (m_pMap != nullptr) ::munmap(m_pMap, m_nRoom);
    m_pMap = nullptr;
    m_nRoom = 0;
    m_nUsed = 0;
}

bool CMappedLog::Append(const char* data, std::size_t length)
{
    if (m_pMap == nullptr || length > m_nRoom - m_nUsed) return false;
    std::memcpy(m_pMap + m_nUsed, data, length);
    m_nUsed += length;
    return true;
}
