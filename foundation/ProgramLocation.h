// Where the program lives and the files kept next to it: the executable's own path, the program folder
// (or the home folder chosen with --home), and two small file helpers. Safe from any thread.
#pragma once

#include "XStringA.h"

// The full path of the running executable (at most 1023 characters); empty when it cannot be read or is
// longer than that.
XStringA GetProgramPath();
// The part of the program path after its last "/".
XStringA GetProgramFileName();
// The folder that holds the ini file, "Log", "trace.txt" and "trace.bin", without a trailing "/": the
// home folder when one was set, else the executable's folder ("." when the executable's path is
// unknown; "" for an executable in the root folder).
XStringA GetProgramFolder();
// Replaces the program folder for everything kept there (the --home option). A relative folder is made
// absolute against the working folder now; trailing "/" are dropped. An empty folder returns to the
// executable's folder.
// REQUIRES: called at start-up, before other threads look at the program folder.
void SetProgramHome(const XStringA& dir);

// True when path names a regular file (symbolic links followed) that can be opened for reading. With
// inProgramFolder the path is taken relative to the program folder.
bool FileExists(const XStringA& path, bool inProgramFolder);
// With a null buffer: the size of the regular file at path. Otherwise reads the file into buffer, at most
// bufferSize bytes, and returns the number of bytes read. A missing, empty or unreadable file, a file
// that is not a regular file, and a file larger than INT_MAX bytes give 0.
int ReadWholeFile(const XStringA& path, char* buffer, int bufferSize);
