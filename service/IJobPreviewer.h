// How the HTTP front end has a print job drawn as a picture without the service knowing the printer
// drivers or the preview: the application installs a previewer that runs the job for the named printer
// and draws its labels. Called on the job workers' threads, so implementations are safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

class IJobPreviewer
{
public:
    virtual ~IJobPreviewer() = default;

    // Draws the labels of the JSON job body for the configured printer name: true with the PNG picture
    // and, in answer, the JSON array of the job's warnings (empty when there are none); false with the
    // JSON answer that names the job's failure word and reason (and its "Warnings"), and in nStatus the
    // HTTP status it goes with (left as it is but for a row the job does not have: 400). fromWebPage: the
    // request carried an "Origin", and the picture must then show no file of this computer. nRow: of a
    // job with rows, the row whose label is drawn (a job without rows has only row 0).
    virtual bool Preview(const XStringA& printerName, const XStringA& body, bool fromWebPage, int nRow,
                         std::vector<unsigned char>& png, XStringA& answer, int& nStatus) = 0;
};
