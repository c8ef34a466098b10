// Which process listens on a local TCP port: the kernel's socket tables (/proc/net/tcp and tcp6,
// state LISTEN) give the socket's inode, the descriptors under /proc/<pid>/fd lead to its process.
// Safe from any thread.
#pragma once

#include "XStringA.h"

// True when a TCP socket listens on the port on any local address. *pOwner gets the name of the
// process that holds it, or "unknown" when that process cannot be seen (another user's, say).
bool FindTcpPortListener(int nPort, XStringA* pOwner);
