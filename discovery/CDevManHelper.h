// Switching a serial device on or off and asking whether the device behind a port name runs normally.
// This system offers no device switching, so no device is ever found: the serial port's optional
// Bluetooth switching then simply does nothing. Safe from any thread.
#pragma once

#include "XStringA.h"

class CDevManHelper
{
public:
    static constexpr int kDone = 1;
    static constexpr int kNoSuchDevice = 0;
    static constexpr int kClassUnreadable = -1;

    // 1 done, 0 no such device, -1 the device class could not be read. Always 0 here.
    static int SetUsage(const XStringA& strPortName, bool bEnable);
};

inline constexpr int kDeviceStateRunning = 1;
inline constexpr int kDeviceStateNotRunning = 0;
inline constexpr int kDeviceStateNotFound = -1;

// Whether the first device whose name contains the text runs normally; always "not found" here.
int GetDeviceState(const XStringA& strText);
