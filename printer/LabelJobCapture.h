// Runs a print job on a label printer controller whose driver captures the bytes instead of sending them:
// what the printer would get, without a printer. The calls go through the controller's own job loop
// (CDeviceController::ProcessPrintFunc), so the result and the failure are those printing gives. The
// job's calls run on the caller's thread; safe from any thread (each capture has a controller of its own).
#pragma once

#include <string>
#include <vector>

#include "CFileFolders.h"
#include "CWebPrintData.h"
#include "JobFailure.h"
#include "JobWarning.h"

class CZPNDeviceInfo;

struct CapturedLabelJob
{
    // The job's result code, as printing reckons it: the code of its last failing call, else "success".
    int nResult = 0;
    // Why that call failed, with its entry name and API name (not set when the job succeeded).
    JobFailure failure;
    // What printing would warn of: calls that sent characters the code page lacks.
    std::vector<JobWarning> warnings;
    // What the printer would get, and the lines left in the command buffer for a label the job did
    // not print (which a printer never gets).
    std::string bytes;
    std::string unsent;
};

// The calls that read files of this computer obey the settings a print obeys (allowFileCalls, folders),
// and a job from a web page (CWebPrintData::IsFromWebPage) may read none, since the capture goes back to
// whoever asked. A label a failed call spoiled is dropped as printing drops it, unless
// printAfterFailedCall keeps the older way (PrintAfterFailedCall=1).
// REQUIRES: pModel (the catalogue entry of the printer's configured model, or null) lives as long as
// the catalogue.
// A job with rows runs only row nRow (counters at that row's values), or every row when nRow is -1.
CapturedLabelJob CaptureLabelJob(const CWebPrintData& job, const CZPNDeviceInfo* pModel, bool allowFileCalls,
                                 const CFileFolders& folders, bool printAfterFailedCall = false,
                                 int nRow = -1);

// Runs every row of a job with rows as printing would, each on its own and with its bytes dropped once
// it has run: true when none fails, else false with the failure of the first row that does (its row
// set). Files are read as printing reads them. Same REQUIRES as CaptureLabelJob.
bool CheckLabelRows(const CWebPrintData& job, const CZPNDeviceInfo* pModel, bool allowFileCalls,
                    const CFileFolders& folders, bool printAfterFailedCall, JobFailure& failure);
