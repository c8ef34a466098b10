// Something a print job did other than the page asked that did not fail it: the call (its entry in the job
// and its API name) and what happened, in words. The final answer carries a job's warnings as its
// "Warnings" member. A plain value; one thread at a time.
#pragma once

#include <vector>

#include "XStringA.h"

struct ApiFunctionInfo;

struct JobWarning
{
    XStringA strCall;    // the job's entry name ("func3"), "data" for the data form
    XStringA strName;    // the API call's name
    XStringA strReason;  // "2 characters are not in CP1252 and were sent as ?"
    int nRow = -1;       // the row of a job with rows (0-based); -1 for none

    // The call sent nLost characters that the system code page lacks as "?".
    static JobWarning LostCharacters(const ApiFunctionInfo& function, int nLost);
    // {"call":"func3","name":"drawDeviceFont","row":2,"reason":"..."}, without "row" when there is none.
    XStringA ToJson() const;
    // [{...},{...}]: the first warnings whose array stays within nMaxLength bytes.
    static XStringA ListToJson(const std::vector<JobWarning>& warnings, int nMaxLength = kNoLimit);

    static constexpr int kNoLimit = 0x7FFFFFFF;
};
