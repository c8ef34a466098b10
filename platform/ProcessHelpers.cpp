#include "ProcessHelpers.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#include "SecureWipe.h"

XStringA GetProcessFileName(int processId)
{
    if (processId <= 0) return XStringA();
    XStringA path;
    path.Format("/proc/%d/comm", processId);
    int fd;
    do {
        fd = ::open(path.GetBuffer(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return XStringA();

    // The kernel keeps at most 15 characters and a line feed; the buffer has room to spare.
    char buffer[64];
    ssize_t length;
    do {
        length = ::read(fd, buffer, sizeof(buffer));
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    XStringA name;
    if (length > 0) {
        int end = static_cast<int>(length);
        while (end > 0 && (buffer[end - 1] == '\n' || buffer[end - 1] == '\0')) --end;
        name.Append(buffer, end);
    }
    SecureWipe(buffer, sizeof(buffer));
    return name;
}

bool ReleaseFreeMemory()
{
    // Freed large buffers stay in the allocator's heaps and arenas, counted in the resident size, until
    // they are trimmed.
    return ::malloc_trim(0) != 0;
}
