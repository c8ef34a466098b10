#include "FolderFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool WriteWholeFileNow(const XStringA& path, const char* data, int length, XStringA& error)
{
    int fd = -1;
    do {
        fd = ::open(path.GetBuffer(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    bool written = fd >= 0;
    for (int done = 0; written && done < length;) {
        const ssize_t count = ::write(fd, data + done, static_cast<std::size_t>(length - done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            written = false;
            break;
        }
        done += static_cast<int>(count);
    }
    if (!written) error.Format("%s: %s", path.GetBuffer(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return written;
}

void RemoveFileAt(const XStringA& path)
{
    ::unlink(path.GetBuffer());
}

std::vector<XStringA> ListFileNames(const XStringA& folder, int maxNames)
{
    std::vector<XStringA> names;
    DIR* directory = ::opendir(folder.GetBuffer());
    if (directory == nullptr) return names;
    while (static_cast<int>(names.size()) < maxNames) {
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) break;
        if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN) names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}
