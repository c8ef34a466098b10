// One label as the preview drew it: its picture at the printer's resolution, the number of the print
// command that printed it (0 for a label still being built) and what could not be drawn as asked.
#pragma once

#include "CMonoRaster.h"
#include "CProblemList.h"

struct PreviewLabel
{
    int nNumber = 0;
    int nDpi = 0;
    CMonoRaster picture;
    CProblemList problems;
};
