#include "CInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CInstanceLock::~CInstanceLock()
{
    Release();
}

bool CInstanceLock::Acquire(const XStringA& path, bool& heldElsewhere, XStringA& error)
{
    heldElsewhere = false;
    Release();
    int fd = -1;
    do {
        fd = ::open(path.GetBuffer(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error.Format("cannot open %@: %s", path, std::strerror(errno));
        return false;
    }
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        heldElsewhere = errno == EWOULDBLOCK;
        error.Format("cannot lock %@: %s", path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void CInstanceLock::Release()
{
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the last descriptor drops the lock
    m_fd = -1;
}
