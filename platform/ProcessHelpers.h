// Questions about processes and the rights of this one. Elevation and privileges are not part of this
// system: the callers get an error or false. Safe from any thread.
#pragma once

#include "XStringA.h"

// True when the process runs with the effective user id 0.
bool IsUserAdmin();
// Starting a program elevated is not available here: nothing is run, and the result is the error code
// ENOTSUP (never 0, which means the program ran).
int RunElevated(const XStringA& folder, const XStringA& program, const XStringA& parameters);
// There are no process privileges to enable here: always false.
bool AddPrivilege(const XStringA& privilegeName);
// Gives the memory the allocator holds free back to the system, as after a large job; true when some
// was given back.
bool ReleaseFreeMemory();
// The name of the process with this id (its "comm" name, at most 15 characters); empty when the
// process does not exist or cannot be queried.
XStringA GetProcessFileName(int processId);
