#include "CNetHelper.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "Trace.h"

namespace {

std::array<unsigned char, 4> BytesOf(const sockaddr* pAddress)
{
    std::array<unsigned char, 4> bytes{};
    if (pAddress != nullptr && pAddress->sa_family == AF_INET) {
        const auto* pIn = reinterpret_cast<const sockaddr_in*>(pAddress);
        std::memcpy(bytes.data(), &pIn->sin_addr.s_addr, bytes.size());
    }
    return bytes;
}

// The interface's broadcast address. For an address added without one ("ip addr add" without "brd")
// the system reports none, or the address itself, which would send every request back to this
// computer: the network mask then gives it.
std::array<unsigned char, 4> BroadcastOf(const ifaddrs& entry)
{
    const std::array<unsigned char, 4> address = BytesOf(entry.ifa_addr);
    std::array<unsigned char, 4> broadcast = BytesOf(entry.ifa_broadaddr);
    if (broadcast != std::array<unsigned char, 4>{} && broadcast != address) return broadcast;
    const std::array<unsigned char, 4> mask = BytesOf(entry.ifa_netmask);
    for (std::size_t i = 0; i < broadcast.size(); ++i)
        broadcast[i] = static_cast<unsigned char>(address[i] | ~mask[i]);
    return broadcast;
}

bool IsUsable(const ifaddrs& entry)
{
    if (entry.ifa_addr == nullptr || entry.ifa_addr->sa_family != AF_INET) return false;
    if ((entry.ifa_flags & IFF_UP) == 0 || (entry.ifa_flags & IFF_BROADCAST) == 0) return false;
    const std::array<unsigned char, 4> address = BytesOf(entry.ifa_addr);
    constexpr std::array<unsigned char, 4> kAny{0, 0, 0, 0};
    constexpr std::array<unsigned char, 4> kLoopback{127, 0, 0, 1};
    return address != kAny && address != kLoopback;
}

}  // namespace

int CNetHelper::GetNetworkInterfaceList(std::vector<LocalInterfaceInfo>* pList)
{
    if (pList != nullptr) pList->clear();
    ifaddrs* pFirst = nullptr;
    if (::getifaddrs(&pFirst) != 0) {
        TRACE_ERROR("CNetHelper::GetNetworkInterfaceList", "%s, (%d)", "WSAIoctl failed with", errno);
        return 0;
    }
    int nCount = 0;
    int nListed = 0;
    for (const ifaddrs* pEntry = pFirst; pEntry != nullptr && nListed < kMaxInterfaces;
         pEntry = pEntry->ifa_next) {
        if (pEntry->ifa_addr != nullptr && pEntry->ifa_addr->sa_family == AF_INET) ++nListed;
        if (!IsUsable(*pEntry)) continue;
        ++nCount;
        if (pList == nullptr) continue;
        LocalInterfaceInfo info;
        info.nFlags = static_cast<int>(pEntry->ifa_flags);
        info.addrLocal = BytesOf(pEntry->ifa_addr);
        info.addrBroadcast = BroadcastOf(*pEntry);
        if (pEntry->ifa_name != nullptr) std::strncpy(info.szName, pEntry->ifa_name, sizeof(info.szName) - 1);
        pList->push_back(info);
    }
    ::freeifaddrs(pFirst);
    return nCount;
}
