// Reading files named by outside input (a print job's path): only a regular file this process can read
// is accepted, checked on the opened descriptor, so a directory, FIFO or device node never blocks the
// caller. Safe from any thread.
#pragma once

#include <functional>
#include <vector>

#include "XStringA.h"

// How a read ended: the file was read, its place refused it, or it could not be read.
enum class FileReadResult { kRead, kRefused, kUnreadable };

// Reads the whole file into out (replacing what it held) when it is a readable regular file of at most
// nMaxBytes whose place accept allows. The file's real path (symbolic links and ".." resolved) is shown
// to accept before the file is opened, and the real path of what was opened, read back from the
// descriptor, once more before a byte is read, so that a link swapped in between cannot lead the read
// elsewhere. kRefused when accept said no (strError then says so), kUnreadable with the reason.
FileReadResult ReadRegularFileIf(const XStringA& strPath, const std::function<bool(const XStringA&)>& accept,
                                 long long nMaxBytes, std::vector<unsigned char>& out, XStringA& strError);
