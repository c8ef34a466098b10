// Reading the kernel's picture of attached USB printers: the nodes of the usblp driver listed in the
// sysfs class folder "usbmisc", the USB device each belongs to, and that device's attributes. Every
// path lies under a root folder ("" for the system's own; tests pass a temporary tree holding "sys"
// and "dev"). Safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// One usblp node as sysfs lists it.
struct UsbPrinterEntry
{
    XStringA strName;       // the class entry, "lp0"
    XStringA strNode;       // root + "/dev/" + the node name the kernel gives ("usb/lp0")
    XStringA strDeviceDir;  // the sysfs folder of the USB device (with idVendor...), empty when not found
};

enum class SysfsRead {
    kOk,
    kMissing,  // no such attribute
    kTooLong,  // more bytes than allowed
    kFailed,   // there, but not readable
};

// The entries named "lp" and a number under root/sys/class/usbmisc, in the order of their numbers, at
// most nMax of them.
std::vector<UsbPrinterEntry> ListUsbPrinterEntries(const XStringA& strRoot, int nMax);
// Whether something (a node, a link to one) exists at the path.
bool NodeExists(const XStringA& strPath);
// One attribute file, at most nMaxBytes, without the trailing line feed the kernel adds.
SysfsRead ReadSysfsAttribute(const XStringA& strPath, int nMaxBytes, XStringA& strValue);
