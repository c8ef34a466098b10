// Plain files in a folder the program owns (not named by outside input): one written whole, one
// removed, the names a folder holds. No fsync: what was written survives the end of the process, not a
// power cut. Safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// Writes the bytes as the whole file at path, created readable by this user only; false with the reason.
bool WriteWholeFileNow(const XStringA& path, const char* data, int length, XStringA& error);
// Removes the file; a file that is not there is no failure.
void RemoveFileAt(const XStringA& path);
// The names of the regular files in the folder (none when it cannot be read), at most maxNames.
std::vector<XStringA> ListFileNames(const XStringA& folder, int maxNames);
