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
    // JSON answer that names the job's failure word and reason (and its "Warnings"). fromWebPage: the request
    // carried an "Origin", and the picture must then show no file of this computer.
    virtual bool Preview(const XStringA& printerName, const XStringA& body, bool fromWebPage,
                         std::vector<unsigned char>& png, XStringA& answer) = 0;
};
