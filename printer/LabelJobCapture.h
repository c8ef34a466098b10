// Runs a print job through the same API-set code as printing, on a label printer controller whose
// driver captures the bytes instead of sending them: what the printer would get, without a printer. The
// job's calls run on the caller's thread; safe from any thread (each capture has a controller of its own).
#pragma once

#include <string>

#include "CWebPrintData.h"
#include "XStringA.h"

class CZPNDeviceInfo;

struct CapturedLabelJob
{
    // The job's result code, as the controller thread reckons it: for the first API set the code of the
    // last call, for the second the last code other than "success".
    int nResult = 0;
    // The call that gave that code when it is not "success": its name and index.
    XStringA strFailedCall;
    // What the printer would get, and the lines left in the command buffer for a label the job did
    // not print (which a printer never gets).
    std::string bytes;
    std::string unsent;
};

// REQUIRES: pModel (the catalogue entry of the printer's configured model, or null) lives as long as
// the catalogue.
CapturedLabelJob CaptureLabelJob(const CWebPrintData& job, const CZPNDeviceInfo* pModel);
