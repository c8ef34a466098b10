// The process's limit on open descriptors, which bounds how many connections a server can hold.
// Safe from any thread (the limit is one process-wide setting).
#pragma once

// Raises the soft limit on open descriptors to nWanted when it is lower, at most to the hard limit:
// the soft limit now (which may stay below nWanted).
int RaiseDescriptorLimit(int nWanted);
