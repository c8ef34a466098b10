// The program's own path through the proc file system's link, the home folder override, and bounded
// whole-file reads.
#include "ProgramLocation.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace {

constexpr int kMaxProgramPath = 1023;

// The home folder set at start-up ("" is the root folder); unset means the executable's folder.
std::mutex g_mutexHome;
bool g_bHomeSet = false;
XStringA g_strHome;

XStringA ReadProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string& text = path.native();
    // A cut path would name some other file, so a path too long for the limit is no path at all.
    if (error || text.empty() || text.size() > static_cast<std::size_t>(kMaxProgramPath)) return XStringA();
    return XStringA(text.c_str());
}

XStringA ExecutableFolder()
{
    const XStringA path = GetProgramPath();
    const int slash = path.ReverseFind("/");
    return slash < 0 ? XStringA(".") : path.Left(slash);
}

void DropTrailingSeparators(XStringA& folder)
{
    while (folder.EndsWith("/")) folder.Delete(folder.GetLength() - 1, 1);
}

bool IsRegularFile(const char* path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

XStringA GetProgramPath()
{
    // The executable does not move while it runs, so the link is read once.
    static const XStringA s_strPath = ReadProgramPath();
    return s_strPath;
}

XStringA GetProgramFileName()
{
    const XStringA path = GetProgramPath();
    return path.Mid(path.ReverseFind("/") + 1);
}

XStringA GetProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_mutexHome);
        if (g_bHomeSet) return g_strHome;
    }
    return ExecutableFolder();
}

void SetProgramHome(const XStringA& dir)
{
    XStringA home;
    if (!dir.IsEmpty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(dir.GetBuffer(), error);
        home = error ? dir : XStringA(absolute.c_str());
        DropTrailingSeparators(home);
    }
    std::lock_guard<std::mutex> lock(g_mutexHome);
    g_bHomeSet = !dir.IsEmpty();
    g_strHome = home;
}

bool FileExists(const XStringA& path, bool inProgramFolder)
{
    if (path.IsEmpty()) return false;
    const XStringA fullPath = inProgramFolder ? GetProgramFolder() + "/" + path : path;
    // Only regular files: opening a FIFO for reading would block until a writer appears.
    if (!IsRegularFile(fullPath.GetBuffer())) return false;
    std::ifstream file(fullPath.GetBuffer(), std::ios::binary);
    return file.is_open();
}

int ReadWholeFile(const XStringA& path, char* buffer, int bufferSize)
{
    if (path.IsEmpty() || !IsRegularFile(path.GetBuffer())) return 0;
    std::ifstream file(path.GetBuffer(), std::ios::binary);
    if (!file.is_open()) return 0;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path.GetBuffer(), error);
    if (error || size > static_cast<std::uintmax_t>(INT_MAX)) return 0;
    if (buffer == nullptr) return static_cast<int>(size);
    if (bufferSize <= 0) return 0;
    // The file may have changed since the caller asked for its size; the buffer bounds the read.
    file.read(buffer, bufferSize);
    return static_cast<int>(file.gcount());
}
