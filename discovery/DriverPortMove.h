// Frees a serial or parallel device from the operating system's printer queues before the port
// manager opens it, and gives it back after the last close. Linux print queues do not hold such
// devices open, so both succeed at once and trace that there was nothing to do. Safe from any thread.
#pragma once

#include "XStringA.h"

// strDevice is the device part of a port name, for example COM3 or LPT1. Always true here.
bool MoveWindowsDriverPort(const XStringA& strDevice);
bool RestoreWindowsDriverPort(const XStringA& strDevice);
