// Drives the parsing of port names with any bytes: the network port's name parser, the IPv4 address
// reader under it, and the registry's creation and removal of a port by type and name (no port is
// opened, so nothing goes to the network). The first byte picks the port type. Besides the sanitizers,
// properties that must always hold are checked: a name the network port accepts has a dotted IPv4
// address and a TCP port in range, and every port created is removed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CNetSocket.h"
#include "CPortListMng.h"
#include "CPortNet.h"
#include "ProgramLocation.h"

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

// A refused name writes a line to the "Port" trace in the program folder: keep those in a folder of
// the fuzzer's own, emptied now and then and removed at exit.
std::string g_strHome;

void RemoveHome()
{
    std::error_code ignored;
    if (!g_strHome.empty()) std::filesystem::remove_all(g_strHome, ignored);
}

const std::string& FuzzHome()
{
    if (g_strHome.empty()) {
        char pattern[] = "/tmp/port_name_fuzzer.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        g_strHome = pattern;
        SetProgramHome(g_strHome.c_str());
        std::atexit(&RemoveHome);
    }
    return g_strHome;
}

const int kTypes[] = {kPortTypeWifi, kPortTypeNet,    kPortTypeBluetooth, kPortTypeBle,
                      kPortTypeUsb,  kPortTypeSerial, kPortTypeParallel,  0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    FuzzHome();
    if (nSize == 0) return 0;
    const int nType = kTypes[pData[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
    XStringA strName;
    strName.Append(pData + 1, static_cast<int>(nSize - 1));

    CPortNet port;
    if (port.CreateDeviceOption(nType, strName)) {
        Check(CNetSocket::ParseIPv4(port.GetPhysicalPortName(), nullptr));
        Check(port.GetTcpPort() >= 1 && port.GetTcpPort() <= 65535);
    }
    unsigned nAddress = 0;
    CNetSocket::ParseIPv4(strName, &nAddress);

    CPortListMng& registry = CPortListMng::GetInstance();
    const int nId = registry.Create(nType, strName);
    if (nId != 0) {
        Check(registry.SetObject(nId, "") != nullptr);
        Check(registry.Remove(nId) == 0);
    }
    Check(registry.GetPortCount() == 0);
    CPortListMng::ReleaseIfEmpty();

    static unsigned s_nRuns = 0;
    if (++s_nRuns % 1000 == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(FuzzHome() + "/Log", ignored);
    }
    return 0;
}
