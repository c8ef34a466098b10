#include "TcpPortOwner.h"

#include <dirent.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "ProcessHelpers.h"

namespace {

constexpr unsigned kStateListen = 0x0A;

// Reads one table; true with the inode of the first listener on the port.
bool FindListenInode(const char* path, int nPort, unsigned long* pInode)
{
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) return false;
    char line[512];
    bool bFound = false;
    // The first line holds the column titles.
    if (std::fgets(line, sizeof(line), file) != nullptr) {
        while (!bFound && std::fgets(line, sizeof(line), file) != nullptr) {
            // "  0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000 1000 0 12345 ..."
            char local[64] = {};
            unsigned port = 0, state = 0;
            unsigned long inode = 0;
            if (std::sscanf(line, " %*d: %63[0-9A-Fa-f]:%x %*s %x %*s %*s %*s %*d %*d %lu", local, &port,
                            &state, &inode) != 4)
                continue;
            if (state == kStateListen && port == static_cast<unsigned>(nPort)) {
                *pInode = inode;
                bFound = true;
            }
        }
    }
    std::fclose(file);
    return bFound;
}

// True when one of the process's descriptors is the socket with that inode.
bool ProcessHoldsSocket(const char* pid, const std::string& target)
{
    const std::string folder = std::string("/proc/") + pid + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (fds == nullptr) return false;
    bool bHolds = false;
    char link[64];
    while (!bHolds) {
        const dirent* entry = ::readdir(fds);
        if (entry == nullptr) break;
        const std::string path = folder + "/" + entry->d_name;
        const ssize_t length = ::readlink(path.c_str(), link, sizeof(link) - 1);
        if (length <= 0) continue;
        bHolds = target.compare(0, std::string::npos, link, static_cast<size_t>(length)) == 0;
    }
    ::closedir(fds);
    return bHolds;
}

// The id of the process that holds the socket, 0 when none can be seen.
int FindSocketOwner(unsigned long nInode)
{
    const std::string target = "socket:[" + std::to_string(nInode) + "]";
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    int owner = 0;
    while (owner == 0) {
        const dirent* entry = ::readdir(proc);
        if (entry == nullptr) break;
        if (std::strspn(entry->d_name, "0123456789") != std::strlen(entry->d_name)) continue;
        if (ProcessHoldsSocket(entry->d_name, target)) owner = std::atoi(entry->d_name);
    }
    ::closedir(proc);
    return owner;
}

}  // namespace

bool FindTcpPortListener(int nPort, XStringA* pOwner)
{
    unsigned long inode = 0;
    if (!FindListenInode("/proc/net/tcp", nPort, &inode) && !FindListenInode("/proc/net/tcp6", nPort, &inode))
        return false;
    const int pid = inode != 0 ? FindSocketOwner(inode) : 0;
    XStringA name = pid != 0 ? GetProcessFileName(pid) : XStringA();
    *pOwner = name.IsEmpty() ? XStringA("unknown") : name;
    return true;
}
