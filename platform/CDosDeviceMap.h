// Maps the device names that port names and the port lists use, COM1..COM254 and LPT1..LPT254, to
// device nodes: first the entries of the ini section "Devices" (COM3=/dev/ttyUSB0), then the default
// ranges COM1-32 to /dev/ttyS0-31, COM101-150 to /dev/ttyUSB0-49, COM151-200 to /dev/ttyACM0-49,
// COM201-250 to /dev/rfcomm0-49 (Bluetooth serial) and LPTn to /dev/lp(n-1). A device exists when its
// node exists. Safe from any thread: the entries are guarded by m_mutexEntries.
#pragma once

#include <map>
#include <mutex>

#include "XSingleton.h"
#include "XStringA.h"

struct IniSection;

class CDosDeviceMap : public XSingleton<CDosDeviceMap>
{
public:
    static constexpr int kMaxNumber = 254;
    static constexpr const char* kSectionName = "Devices";

    CDosDeviceMap() = default;

    // Replaces the configured entries by those of a "Devices" section. Keys that are not a COM or LPT
    // name and values that are not an absolute path are skipped with a trace.
    void SetEntries(const IniSection& section);
    // One configured entry; false (nothing changed) for a name or node that SetEntries would skip.
    bool SetEntry(const XStringA& strName, const XStringA& strNode);
    // Default nodes are looked for under this folder instead of "/" (a temporary tree in tests);
    // configured nodes are used as written.
    void SetDefaultRoot(const XStringA& strRoot);

    // The node of a name such as "COM3" or "lpt1" (any case); empty for any other text.
    XStringA GetNodePath(const XStringA& strName) const;
    // True when the name maps to a node that exists.
    bool Exists(const XStringA& strName) const;
    // True when the name maps to a Bluetooth serial node (/dev/rfcommN, under the root for defaults).
    bool IsBluetooth(const XStringA& strName) const;

    // "COM" or "LPT" and the number 1..kMaxNumber of a device name; false for any other text.
    static bool ParseName(const XStringA& strName, XStringA& strPrefix, int& nNumber);

private:
    XStringA DefaultNode(const XStringA& strPrefix, int nNumber) const;

    mutable std::mutex m_mutexEntries;
    // Keyed by the upper-case name ("COM3").
    std::map<XStringA, XStringA> m_mapEntries;
    XStringA m_strRoot;
};
