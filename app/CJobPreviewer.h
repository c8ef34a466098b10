// Draws the labels of a posted print job for a configured printer: the job runs through the label
// printer's API sets on a driver that captures its bytes (the printer's configured model decides the
// checks and the geometry), and the label preview draws what it captured. Safe from any thread: each
// call has its own driver and interpreter; the configuration is only read.
#pragma once

#include "IJobPreviewer.h"

class COstraServerConfig;

class CJobPreviewer : public IJobPreviewer
{
public:
    // At most this many labels of one job are drawn, one under the other.
    static constexpr int kMaxLabels = 16;

    // REQUIRES: config outlives the previewer.
    explicit CJobPreviewer(const COstraServerConfig& config);

    // The job obeys the file-call settings a print obeys; a job from a web page reads no file. Warnings
    // are those printing gives. Of a job with rows, only row nRow runs, its counters at that row's values.
    bool Preview(const XStringA& printerName, const XStringA& body, bool fromWebPage, int nRow,
                 std::vector<unsigned char>& png, XStringA& answer, int& nStatus) override;

private:
    const COstraServerConfig& m_config;
};
