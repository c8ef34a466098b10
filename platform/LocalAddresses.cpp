#include "LocalAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// The text as a C string for the system's readers; false when it holds a zero byte, which would cut it.
bool IsWholeCString(const XStringA& text)
{
    return std::strlen(text.GetBuffer()) == static_cast<std::size_t>(text.GetLength());
}

XStringAList GetLocalAddresses(int family, int maxCount)
{
    XStringAList addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr && addresses.GetCount() < maxCount;
         entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != family) continue;
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const void* address =
            family == AF_INET6
                ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr)
                : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr);
        if (::inet_ntop(family, address, text, sizeof(text)) == nullptr) continue;
        if (addresses.Find(text) < 0) addresses.Add(text);
    }
    ::freeifaddrs(list);
    return addresses;
}

}  // namespace

XStringAList GetLocalIPv4Addresses(int maxCount)
{
    return GetLocalAddresses(AF_INET, maxCount);
}

XStringAList GetLocalIPv6Addresses(int maxCount)
{
    return GetLocalAddresses(AF_INET6, maxCount);
}

XStringA GetLocalHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) return XStringA();
    return XStringA(name);
}

XStringA CanonicalIpAddress(const XStringA& text)
{
    char canonical[INET6_ADDRSTRLEN] = {};
    in6_addr v6{};
    in_addr v4{};
    if (!IsWholeCString(text)) return XStringA();
    if (::inet_pton(AF_INET, text.GetBuffer(), &v4) == 1) {
        if (::inet_ntop(AF_INET, &v4, canonical, sizeof(canonical)) != nullptr) return XStringA(canonical);
    } else if (::inet_pton(AF_INET6, text.GetBuffer(), &v6) == 1) {
        if (::inet_ntop(AF_INET6, &v6, canonical, sizeof(canonical)) != nullptr) return XStringA(canonical);
    }
    return XStringA();
}

bool IsLoopbackIpAddress(const XStringA& text)
{
    in6_addr v6{};
    in_addr v4{};
    if (!IsWholeCString(text)) return false;
    if (::inet_pton(AF_INET, text.GetBuffer(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (::inet_pton(AF_INET6, text.GetBuffer(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}
