// Version information of executables. This system keeps no version records in executable files, so
// only the running program has one: the project version of this build. Safe from any thread.
#pragma once

#include "XStringA.h"

// The four numbers of a version record.
struct VersionNumbers
{
    int nMajor = 0;
    int nMinor = 0;
    int nBuild = 0;
    int nRevision = 0;
};

// The texts of a version record.
struct VersionStrings
{
    XStringA strCompanyName;
    XStringA strFileVersion;
    XStringA strLegalCopyright;
    XStringA strProductName;
    XStringA strVersionText;
};

// "major.minor.build.revision", or "major.minor.build" when the revision is 0, for the running program
// (an empty path or the program's own path); empty, with the numbers all 0, for any other file.
XStringA GetVersionText(const XStringA& path, VersionNumbers* numbers = nullptr);
// The texts of the file's version record and its version text; false when it has none.
bool ReadVersionInfo(const XStringA& path, VersionStrings& strings);
