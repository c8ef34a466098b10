// A private network that a test builds and removes again: two named network namespaces, the scanner's
// and the printers', joined by two veth pairs, so that discovery broadcasts never reach the host's own
// interfaces. Scanner side: scan0 10.77.0.1/24 and scan1 10.78.0.1/24 (both up), down0 10.79.0.1/24
// (down), tun0 10.80.0.1/24 (up, cannot broadcast), lo up; a route to 172.16.5.0/24 through scan0.
// Printer side: prn0 10.77.0.2/24 with 172.16.5.5/32, prn1 10.78.0.2/24, lo up.
// Code runs inside a side on a thread of its own that has entered that namespace. One test thread.
#pragma once

#include <functional>
#include <string>

class PrivateNetwork
{
public:
    enum class Side { Scanner, Printers };

    PrivateNetwork();
    // Removes both namespaces and with them every interface in them.
    ~PrivateNetwork();
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    // False, with the reason, when this process cannot make namespaces (not root, no "ip").
    bool Create(std::string& strReason);
    // The namespace's name, for "ip netns exec".
    std::string Name(Side side) const;
    // Runs fn on a new thread inside the side and waits for it; false (fn not run) when the thread
    // could not enter the namespace, so nothing ever runs on the host's network by mistake.
    bool RunIn(Side side, const std::function<void()>& fn) const;

private:
    bool Ip(const std::string& strArguments) const;

    std::string m_strScanner;
    std::string m_strPrinters;
    bool m_bCreated = false;
};

// Skips the test, saying why, when the private network cannot be made here.
#define REQUIRE_PRIVATE_NETWORK(network)                                                                 \
    do {                                                                                                 \
        std::string strWhyNot;                                                                           \
        if (!(network).Create(strWhyNot))                                                                \
            GTEST_SKIP() << "discovery is tested only inside network namespaces of its own, which need " \
                            "root and the ip tool: "                                                     \
                         << strWhyNot;                                                                   \
    } while (0)
