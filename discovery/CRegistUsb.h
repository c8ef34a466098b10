// One enumeration of the attached USB printers: a walk over the usblp nodes that sysfs lists, keeping
// those whose USB ids pass the filters of CFindUsbList and whose node this process can open, and the
// queries made of the result. One thread uses an object; the root folder of the walk is process-wide
// and safe to change from any thread.
#pragma once

#include <memory>
#include <vector>

#include "UsbDeviceInfo.h"
#include "UsbSysfs.h"
#include "XStringA.h"
#include "XStringAList.h"

class CRegistUsb
{
public:
    // usblp hands out 16 minors; a tree with far more entries is not a real one.
    static constexpr int kMaxEntries = 64;
    static constexpr int kMaxIdBytes = 16;
    // A USB string descriptor holds at most 126 UTF-16 units.
    static constexpr int kMaxSerialBytes = 384;

    // With bUseFilter, only devices that a filter matches are listed; the enumeration filters are
    // added to the process-wide list either way.
    explicit CRegistUsb(bool bUseFilter = true);

    // Where the walk looks: root + "/sys/class/usbmisc" and root + "/dev"; "" is the system's own.
    static void SetRoot(const XStringA& strRoot);
    static XStringA GetRoot();

    // Without the open check, a device is listed whether or not it can be opened now: a presence
    // watcher must not open a printer its own port holds (usblp lets one opener in at a time).
    void SetCheckOpen(bool bCheck) { m_bCheckOpen = bCheck; }

    // One walk over the attached printers; their entries are added in node order.
    void Enumerate();
    // Reads the ids and serial of one entry into info and decides whether it is listed; false, with a
    // trace line, for bad attributes, a filtered device or a node that cannot be opened.
    bool CheckUsbDevicePath(const UsbPrinterEntry& entry, UsbDeviceInfo& info) const;

    XStringAList GetPathList() const;
    // The paths of the entries whose product id (or serial) equals the text ignoring case, joined by
    // "|"; empty when none.
    XStringA GetPathsByProductId(const XStringA& strProductId) const;
    XStringA GetPathsBySerial(const XStringA& strSerial) const;
    // Whether a listed entry has exactly this path.
    bool HasPath(const XStringA& strPath) const;
    const std::vector<std::unique_ptr<UsbDeviceInfo>>& GetDevices() const { return m_listDevice; }

private:
    // Appends an entry unless one has the path already, with its ordinal and port name.
    void AddDevice(const UsbDeviceInfo& info);

    bool m_bUseFilter;
    bool m_bCheckOpen = true;
    std::vector<std::unique_ptr<UsbDeviceInfo>> m_listDevice;
};
