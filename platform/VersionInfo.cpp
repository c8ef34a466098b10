#include "VersionInfo.h"

#include "OstraVersion.h"

XStringA GetVersionText()
{
    XStringA text;
    text.Format("%d.%d.%d", OSTRA_VERSION_MAJOR, OSTRA_VERSION_MINOR, OSTRA_VERSION_PATCH);
    return text;
}
