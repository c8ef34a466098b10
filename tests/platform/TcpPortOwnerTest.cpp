#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "CListenSocket.h"
#include "TcpPortOwner.h"

namespace {

std::string OwnComm()
{
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    return comm;
}

// A socket of the given family bound to a free loopback port, listening when asked: its port.
int BindLoopback(int family, bool bListen, int* pfd)
{
    *pfd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage storage{};
    socklen_t length;
    if (family == AF_INET6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(*pfd, reinterpret_cast<sockaddr*>(&storage), length) != 0) return 0;
    if (bListen && ::listen(*pfd, 1) != 0) return 0;
    ::getsockname(*pfd, reinterpret_cast<sockaddr*>(&storage), &length);
    return family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
}

TEST(TcpPortOwnerTest, FindsListenersOfBothTablesOnly)
{
    struct Case
    {
        const char* name;
        int family;
        bool bListen;
    };
    const Case cases[] = {
        {"IPv4 listener", AF_INET, true},
        {"IPv6 listener", AF_INET6, true},
        {"bound, not listening", AF_INET, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = -1;
        const int nPort = BindLoopback(c.family, c.bListen, &fd);
        if (nPort == 0 && c.family == AF_INET6) {
            ::close(fd);
            continue;  // no IPv6 on this machine
        }
        ASSERT_NE(nPort, 0);
        XStringA owner;
        EXPECT_EQ(FindTcpPortListener(nPort, &owner), c.bListen);
        if (c.bListen) EXPECT_EQ(owner, OwnComm().c_str());
        ::close(fd);
        EXPECT_FALSE(FindTcpPortListener(nPort, &owner));
    }
}

TEST(TcpPortOwnerTest, ListenSocketPicksAFreePortAndAccepts)
{
    CListenSocket listener;
    ListenStep step = ListenStep::kNone;
    ASSERT_EQ(listener.Open(0, ListenScope::kLoopback, false, &step), 0);
    XStringA address;
    int nPeerPort = 0;
    EXPECT_EQ(listener.Accept(&address, &nPeerPort), -EAGAIN);

    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(static_cast<unsigned short>(listener.GetPort()));
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 0);
    // The connection is complete once connect returns; accept finds it without waiting.
    const int accepted = listener.Accept(&address, &nPeerPort);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_GT(nPeerPort, 0);
    ::close(accepted);
    ::close(client);

    // A second listener on the same port is refused at bind.
    CListenSocket second;
    EXPECT_NE(second.Open(listener.GetPort(), ListenScope::kLoopback, false, &step), 0);
    EXPECT_EQ(step, ListenStep::kBind);
}

}  // namespace
