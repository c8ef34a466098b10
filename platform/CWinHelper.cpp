#include "CWinHelper.h"

int CWinHelper::CheckOS()
{
    return kOsUnknown;
}

int CWinHelper::GetMajorVer(int& major, int& minor)
{
    major = 0;
    minor = 0;
    return 0;
}

int CWinHelper::GetOSCode()
{
    // The refinement by GetMajorVer applies to codes from 2015 on, which this system never has.
    return CheckOS();
}
