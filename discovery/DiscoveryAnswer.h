// The two kinds of discovery datagram: the requests a scan broadcasts, their UDP ports, and the reading
// of one answer into a device record. Functions only; safe from any thread.
#pragma once

#include <array>

#include "XStringA.h"

// Kind 1: printers with a network interface of their own; kind 2: printers behind the interface box.
inline constexpr int kDiscoveryKind1 = 1;
inline constexpr int kDiscoveryKind2 = 2;

inline constexpr int kDiscoveryLocalPort1 = 48780;
inline constexpr int kDiscoveryRemotePort1 = 48781;
inline constexpr int kDiscoveryLocalPort2 = 9000;
inline constexpr int kDiscoveryRemotePort2 = 3337;

inline constexpr char kDiscoveryRequest1[] = "FIND";
inline constexpr char kDiscoveryRequest2[] = "__[I_F]__[PRT_REG]";
// Answers begin with one of these tags.
inline constexpr char kDiscoveryAnswer1a[] = "IMIN";
inline constexpr char kDiscoveryAnswer1b[] = "SETC";
inline constexpr char kDiscoveryAnswer2a[] = "__[I_F]__[REG_RSP]";
inline constexpr char kDiscoveryAnswer2b[] = "__[I_F]__[SET_RSP]";

// The bytes of each answer after its tag that a record keeps (zero-filled).
inline constexpr int kDiscoveryData1 = 28;
inline constexpr int kDiscoveryData2 = 94;

// One device found.
struct DiscoveryDeviceInfo
{
    int nKind = 0;
    std::array<unsigned char, 6> mac{};
    std::array<unsigned char, 4> address{};
    int nInterface = -1;
    // The answer's bytes after the tag: 28 for kind 1, 94 for kind 2.
    std::array<unsigned char, kDiscoveryData2> data{};
};

// Reads one answer. False for bytes that begin with neither kind's tag, and for answers too short to
// carry a MAC and an address (kind 1 below 30 bytes, kind 2 below 28), which would otherwise list the
// address 0.0.0.0. Further bytes past the end of an answer count as zero; the kind-2 extension (64
// bytes from offset 47) is kept only when bit 7 of offset 45 is set and the answer is longer than 110.
bool ParseDiscoveryAnswer(const unsigned char* pBytes, int nCount, int nInterface, DiscoveryDeviceInfo& info);

// "%02X:%02X:%02X:%02X:%02X:%02X^%d.%d.%d.%d" of the MAC and the address: the key of the device map.
XStringA MakeDiscoveryKey(const DiscoveryDeviceInfo& info);
// "%d.%d.%d.%d".
XStringA FormatDiscoveryAddress(const std::array<unsigned char, 4>& address);
