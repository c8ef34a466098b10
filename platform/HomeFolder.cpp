#include "HomeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

XStringA ErrorText(const char* what, const XStringA& path, int error)
{
    XStringA text;
    text.Format("%s %@: %s", what, path, std::strerror(error));
    return text;
}

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

}  // namespace

XStringA GetUserConfigFolder(const XStringA& name)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (IsAbsolute(xdg)) return XStringA(xdg) + "/" + name;
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home)) return XStringA(home) + "/.config/" + name;
    return XStringA();
}

bool IsFolder(const XStringA& path)
{
    struct stat status = {};
    return !path.IsEmpty() && ::stat(path.GetBuffer(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeFolder(const XStringA& path, XStringA& error)
{
    if (path.IsEmpty()) {
        error = "no folder named";
        return false;
    }
    // Each parent in turn, from the root down; one that exists already is fine.
    for (int slash = path.Find("/", 1);; slash = path.Find("/", slash + 1)) {
        const XStringA part = slash == -1 ? path : path.Left(slash);
        if (!part.IsEmpty() && !IsFolder(part) && ::mkdir(part.GetBuffer(), 0700) != 0 && errno != EEXIST) {
            error = ErrorText("cannot create folder", part, errno);
            return false;
        }
        if (slash == -1) break;
    }
    if (!IsFolder(path)) {
        error = ErrorText("not a folder:", path, ENOTDIR);
        return false;
    }
    return true;
}

bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}
