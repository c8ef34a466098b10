// Reading files named by outside input (a print job's path): only a regular file this process can read
// is accepted, checked on the opened descriptor, so a directory, FIFO or device node never blocks the
// caller. Safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// True when the path names a readable regular file of at most nMaxBytes; else false with the reason.
bool CheckRegularFile(const XStringA& strPath, long long nMaxBytes, XStringA& strError);
// Reads the whole file under the same rules into out (replacing what it held); false with the reason.
bool ReadRegularFile(const XStringA& strPath, long long nMaxBytes, std::vector<unsigned char>& out,
                     XStringA& strError);
