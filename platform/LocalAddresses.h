// This computer's own network addresses and name, read from the interface list and the kernel without
// any name lookup (so no query leaves the machine), and the reading of an address written as text.
// Safe from any thread.
#pragma once

#include "XStringA.h"
#include "XStringAList.h"

// The dotted addresses of the interfaces that are up, in the system's order, at most maxCount.
XStringAList GetLocalIPv4Addresses(int maxCount);
// The IPv6 addresses of the interfaces that are up, as CanonicalIpAddress writes them, at most
// maxCount.
XStringAList GetLocalIPv6Addresses(int maxCount);
// The computer's host name as the kernel knows it; empty when it cannot be read.
XStringA GetLocalHostName();

// An IPv4 address in dotted decimal or an IPv6 address (no brackets, no zone) in the one form the
// system writes it ("0:0::1" becomes "::1"); empty when the text is no such address.
XStringA CanonicalIpAddress(const XStringA& text);
// True for an address of this computer's loopback: 127.0.0.0/8, ::1, or an IPv4 loopback address
// written as IPv6 (::ffff:127.0.0.1).
bool IsLoopbackIpAddress(const XStringA& text);
