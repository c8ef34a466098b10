// The operating-system code of the running system. The codes name Windows versions; this system is none
// of them, so every answer is "unknown", which callers treat as an old system without the newer
// device handling. Safe from any thread.
#pragma once

class CWinHelper
{
public:
    // Not a Windows system.
    static constexpr int kOsUnknown = 0;

    // The operating-system code: kOsUnknown here.
    static int CheckOS();
    // The Windows major and minor version: none here, so both 0 and the result 0 (failure).
    static int GetMajorVer(int& major, int& minor);
    // CheckOS, refined by GetMajorVer when that succeeds: kOsUnknown here.
    static int GetOSCode();
};
