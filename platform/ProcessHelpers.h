// Questions about processes, and giving memory back to the system. Safe from any thread.
#pragma once

#include "XStringA.h"

// Gives the memory the allocator holds free back to the system, as after a large job; true when some
// was given back.
bool ReleaseFreeMemory();
// The name of the process with this id (its "comm" name, at most 15 characters); empty when the
// process does not exist or cannot be queried.
XStringA GetProcessFileName(int processId);
