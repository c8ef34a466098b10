// Reading files named by outside input (a print job's path): only a regular file this process can read
// is accepted, checked on the opened descriptor, so a directory, FIFO or device node never blocks the
// caller. Safe from any thread.
#pragma once

#include <functional>
#include <vector>

#include "XStringA.h"

// Reads the whole file into out (replacing what it held) when it is a readable regular file of at most
// nMaxBytes; false with the reason.
bool ReadRegularFile(const XStringA& strPath, long long nMaxBytes, std::vector<unsigned char>& out,
                     XStringA& strError);

enum class FileReadResult { kRead, kRefused, kUnreadable };
// The same, for a file that only some places may hold: the file's real path (symbolic links and ".."
// resolved) is shown to accept before it is opened, and the real path of what was opened, read back
// from the descriptor, once more before a byte is read, so a link swapped in between cannot lead the
// read elsewhere. kRefused when accept said no (error then says so), kUnreadable with the reason.
FileReadResult ReadRegularFileIf(const XStringA& strPath, const std::function<bool(const XStringA&)>& accept,
                                 long long nMaxBytes, std::vector<unsigned char>& out, XStringA& strError);
