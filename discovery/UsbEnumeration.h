// Complete USB printer enumerations for their callers (the USB port, the port lists, the printer
// setting dialog): each function makes one filtered CRegistUsb, walks once and answers from it; and
// the resolution of every form of USB port name into one device node. Safe from any thread.
#pragma once

#include "CRegistUsb.h"
#include "XStringA.h"
#include "XStringAList.h"

XStringAList GetUsbPathList();
XStringA GetUsbPathsByProductId(const XStringA& strProductId);
XStringA GetUsbPathsBySerial(const XStringA& strSerial);

// The device node a USB port name names, or empty:
// - "USBnn:" the nn-th printer of the list (a number past the end names the last one), "usb" alone
//   the first; a number below 1 or none before the colon ("USB:", "USB0:") names nothing;
// - "pid_xxxx" or "xxxx" (four hexadecimal digits) the printers of that product id;
// - a path under /dev/ itself, when it is the node of an attached USB printer (with a replaced root,
//   under root/dev/);
// - a model name of the catalogue the printers of its product id, any other text the printers with
//   that serial number.
// Several printers give their paths joined by "|", which opens nothing.
XStringA ResolveUsbPortName(const XStringA& strName);
// The same against an enumeration already made.
XStringA ResolveUsbPortName(const XStringA& strName, const CRegistUsb& enumeration);
// Whether the name picks its printer by what the printer is (product id, model, serial), so that it
// still finds it after it moved to another USB socket; USBnn: and device paths pick a place.
bool IsUsbIdentityName(const XStringA& strName);
