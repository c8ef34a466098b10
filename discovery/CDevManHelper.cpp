#include "CDevManHelper.h"

#include "Trace.h"

int CDevManHelper::SetUsage(const XStringA& strPortName, bool bEnable)
{
    TRACE("CDevManHelper::SetUsage", "%@ (enable %d) : no switchable device on this system", strPortName,
          bEnable ? 1 : 0);
    return kNoSuchDevice;
}

int GetDeviceState(const XStringA& strText)
{
    TRACE("GetDeviceState", "%@ : not found", strText);
    return kDeviceStateNotFound;
}
