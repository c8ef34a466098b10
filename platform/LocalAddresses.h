// The IPv4 addresses of this computer's own network interfaces, read from the interface list without
// any name lookup (so no query leaves the machine). Safe from any thread.
#pragma once

#include "XStringAList.h"

// The dotted addresses of the interfaces that are up, in the system's order, at most maxCount.
XStringAList GetLocalIPv4Addresses(int maxCount);
