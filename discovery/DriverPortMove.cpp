#include "DriverPortMove.h"

#include "Trace.h"

bool MoveWindowsDriverPort(const XStringA& strDevice)
{
    TRACE("MoveWindowsDriverPort", "%@ : no printer queue holds the device on this system, nothing to move",
          strDevice);
    return true;
}

bool RestoreWindowsDriverPort(const XStringA& strDevice)
{
    TRACE("RestoreWindowsDriverPort", "%@ : no printer queue was moved on this system, nothing to restore",
          strDevice);
    return true;
}
