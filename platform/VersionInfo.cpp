#include "VersionInfo.h"

#include "OstraVersion.h"
#include "ProgramLocation.h"

namespace {

bool IsRunningProgram(const XStringA& path)
{
    return path.IsEmpty() || path == GetProgramPath();
}

}  // namespace

XStringA GetVersionText(const XStringA& path, VersionNumbers* numbers)
{
    VersionNumbers version;
    XStringA text;
    if (IsRunningProgram(path)) {
        version.nMajor = OSTRA_VERSION_MAJOR;
        version.nMinor = OSTRA_VERSION_MINOR;
        version.nBuild = OSTRA_VERSION_PATCH;
        if (version.nRevision != 0)
            text.Format("%d.%d.%d.%d", version.nMajor, version.nMinor, version.nBuild, version.nRevision);
        else
            text.Format("%d.%d.%d", version.nMajor, version.nMinor, version.nBuild);
    }
    if (numbers != nullptr) *numbers = version;
    return text;
}

bool ReadVersionInfo(const XStringA& path, VersionStrings& strings)
{
    strings = VersionStrings();
    if (!IsRunningProgram(path)) return false;
    strings.strVersionText = GetVersionText(path);
    strings.strFileVersion = strings.strVersionText;
    strings.strProductName = OSTRA_PRODUCT_NAME;
    return true;
}
