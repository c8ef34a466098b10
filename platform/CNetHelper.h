// Lists the local network interfaces a discovery broadcast can go out on: up, able to broadcast, with
// an IPv4 address other than 0.0.0.0 and 127.0.0.1. Safe from any thread; the list is that of the
// calling thread's network namespace.
#pragma once

#include <array>
#include <vector>

// One usable local interface, numbered from 0 in the order the system lists them.
struct LocalInterfaceInfo
{
    int nFlags = 0;                                // interface flags as the system reports them
    std::array<unsigned char, 4> addrLocal{};      // the interface's IPv4 address
    std::array<unsigned char, 4> addrBroadcast{};  // its broadcast address
    char szName[16] = {};                          // the system's name of the interface
};

class CNetHelper
{
public:
    // The system is asked for at most this many entries.
    static constexpr int kMaxInterfaces = 64;

    // The number of usable interfaces; when pList is given it receives them (replacing its content).
    // 0, with an error trace, when the system cannot list its interfaces.
    static int GetNetworkInterfaceList(std::vector<LocalInterfaceInfo>* pList);
};
