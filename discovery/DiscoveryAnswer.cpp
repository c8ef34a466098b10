#include "DiscoveryAnswer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTag1 = 4;
constexpr int kTag2 = 18;
// Shorter answers cannot be a device: they would list the address 0.0.0.0.
constexpr int kShortestKind1 = 30;
constexpr int kShortestKind2 = kTag2 + 6 + 4;
constexpr int kExtensionFlagOffset = 45;
constexpr int kExtensionOffset = 47;
constexpr int kExtensionSize = 64;
constexpr int kShortestWithExtension = 111;

bool BeginsWith(const unsigned char* pBytes, int nCount, const char* szTag, int nTag)
{
    return nCount >= nTag && std::memcmp(pBytes, szTag, static_cast<std::size_t>(nTag)) == 0;
}

// Copies the bytes [nFrom, nFrom + nSize) of the answer, those past its end being zero.
void CopyRange(const unsigned char* pBytes, int nCount, int nFrom, int nSize, unsigned char* pOut)
{
    std::memset(pOut, 0, static_cast<std::size_t>(nSize));
    if (nFrom >= nCount) return;
    std::memcpy(pOut, pBytes + nFrom, static_cast<std::size_t>(std::min(nSize, nCount - nFrom)));
}

void ReadKind1(const unsigned char* pBytes, int nCount, DiscoveryDeviceInfo& info)
{
    CopyRange(pBytes, nCount, kTag1, 6, info.mac.data());
    CopyRange(pBytes, nCount, kTag1 + 6, 4, info.address.data());
    CopyRange(pBytes, nCount, kTag1, kDiscoveryData1, info.data.data());
}

void ReadKind2(const unsigned char* pBytes, int nCount, DiscoveryDeviceInfo& info)
{
    CopyRange(pBytes, nCount, kTag2, 6, info.mac.data());
    CopyRange(pBytes, nCount, kTag2 + 6, 4, info.address.data());
    // The fixed part reaches up to the extension; the extension itself only when flagged and complete
    // enough to be one.
    CopyRange(pBytes, nCount, kTag2, kExtensionOffset - kTag2, info.data.data());
    const bool bExtension = nCount > kExtensionFlagOffset && (pBytes[kExtensionFlagOffset] & 0x80) != 0 &&
                            nCount >= kShortestWithExtension;
    if (bExtension)
        CopyRange(pBytes, nCount, kExtensionOffset, kExtensionSize,
                  info.data.data() + (kExtensionOffset - kTag2));
}

}  // namespace

bool ParseDiscoveryAnswer(const unsigned char* pBytes, int nCount, int nInterface, DiscoveryDeviceInfo& info)
{
    if (pBytes == nullptr || nCount <= 0) return false;
    info = DiscoveryDeviceInfo{};
    info.nInterface = nInterface;
    if (BeginsWith(pBytes, nCount, kDiscoveryAnswer1a, kTag1) ||
        BeginsWith(pBytes, nCount, kDiscoveryAnswer1b, kTag1)) {
        if (nCount < kShortestKind1) return false;
        info.nKind = kDiscoveryKind1;
        ReadKind1(pBytes, nCount, info);
        return true;
    }
    if (BeginsWith(pBytes, nCount, kDiscoveryAnswer2a, kTag2) ||
        BeginsWith(pBytes, nCount, kDiscoveryAnswer2b, kTag2)) {
        if (nCount < kShortestKind2) return false;
        info.nKind = kDiscoveryKind2;
        ReadKind2(pBytes, nCount, info);
        return true;
    }
    return false;
}

XStringA MakeDiscoveryKey(const DiscoveryDeviceInfo& info)
{
    XStringA strKey;
    strKey.Format("%02X:%02X:%02X:%02X:%02X:%02X^%d.%d.%d.%d", info.mac[0], info.mac[1], info.mac[2],
                  info.mac[3], info.mac[4], info.mac[5], info.address[0], info.address[1], info.address[2],
                  info.address[3]);
    return strKey;
}

XStringA FormatDiscoveryAddress(const std::array<unsigned char, 4>& address)
{
    XStringA strAddress;
    strAddress.Format("%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return strAddress;
}
