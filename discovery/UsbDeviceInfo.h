// One attached USB printer as an enumeration lists it. A plain record.
#pragma once

#include "XStringA.h"

struct UsbDeviceInfo
{
    int nOrdinal = 0;       // 1 + earlier entries with the same product id
    XStringA strPath;       // the device node, as opened
    XStringA strPortName;   // "USB%02d:" with the entry's position, from USB01:
    XStringA strProductId;  // four lower-case hexadecimal digits
    XStringA strVendorId;   // four lower-case hexadecimal digits
    XStringA strSerial;     // the device's serial number; empty when it has none
};
