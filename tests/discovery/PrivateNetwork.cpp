#include "PrivateNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<int> g_nSerial{0};

}  // namespace

PrivateNetwork::PrivateNetwork()
{
    const std::string strId = std::to_string(::getpid()) + "-" + std::to_string(g_nSerial++);
    m_strScanner = "ostra-scan-" + strId;
    m_strPrinters = "ostra-prn-" + strId;
}

PrivateNetwork::~PrivateNetwork()
{
    if (!m_bCreated) return;
    Ip("netns del " + m_strScanner);
    Ip("netns del " + m_strPrinters);
}

bool PrivateNetwork::Ip(const std::string& strArguments) const
{
    const std::string strCommand = "ip " + strArguments + " >/dev/null 2>&1";
    return std::system(strCommand.c_str()) == 0;
}

bool PrivateNetwork::Create(std::string& strReason)
{
    if (::geteuid() != 0) {
        strReason = "not running as root";
        return false;
    }
    if (!Ip("netns add " + m_strScanner)) {
        strReason = "\"ip netns add\" failed";
        return false;
    }
    m_bCreated = true;
    const std::string& s = m_strScanner;
    const std::string& p = m_strPrinters;
    // Every interface is made inside a namespace from the start; none is ever on the host.
    const char* const kFailed = "could not build the interfaces inside the namespaces";
    const bool bOk =
        Ip("netns add " + p) && Ip("link add scan0 netns " + s + " type veth peer name prn0 netns " + p) &&
        Ip("link add scan1 netns " + s + " type veth peer name prn1 netns " + p) &&
        Ip("link add down0 netns " + s + " type veth peer name down1 netns " + s) &&
        Ip("-n " + s + " addr add 10.77.0.1/24 dev scan0") &&
        Ip("-n " + s + " addr add 10.78.0.1/24 brd + dev scan1") &&
        Ip("-n " + s + " addr add 10.79.0.1/24 brd + dev down0") &&
        Ip("-n " + p + " addr add 10.77.0.2/24 dev prn0") &&
        Ip("-n " + p + " addr add 172.16.5.5/32 dev prn0") &&
        Ip("-n " + p + " addr add 10.78.0.2/24 dev prn1") && Ip("-n " + s + " link set lo up") &&
        Ip("-n " + p + " link set lo up") && Ip("-n " + s + " link set scan0 up") &&
        Ip("-n " + s + " link set scan1 up") && Ip("-n " + p + " link set prn0 up") &&
        Ip("-n " + p + " link set prn1 up") && Ip("-n " + s + " route add 172.16.5.0/24 dev scan0");
    if (!bOk) {
        strReason = kFailed;
        return false;
    }
    // An interface that cannot broadcast, where the system offers one.
    if (Ip("-n " + s + " tuntap add dev tun0 mode tun")) {
        Ip("-n " + s + " addr add 10.80.0.1/24 dev tun0");
        Ip("-n " + s + " link set tun0 up");
    }
    return true;
}

std::string PrivateNetwork::Name(Side side) const
{
    return side == Side::Scanner ? m_strScanner : m_strPrinters;
}

bool PrivateNetwork::RunIn(Side side, const std::function<void()>& fn) const
{
    bool bEntered = false;
    std::thread worker([&] {
        const std::string strPath = "/run/netns/" + Name(side);
        const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        bEntered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        if (bEntered) fn();
    });
    worker.join();
    return bEntered;
}
