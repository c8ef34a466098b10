// Keeps the trace folder within an age and a total size: removes the trace log's own files (the
// "<base>_MMDD_HHMM.log" and ".bin" files it names) that were last written longer ago than the age limit,
// then the oldest of the rest while the folder's trace files together exceed the size limit. Files a
// trace is writing are never removed, nor files of any other name. The trace registry calls it under
// its own lock when its log folder is set (the start of the trace) and when a file is rolled over;
// one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <set>

#include "XStringA.h"

class CTraceRetention
{
public:
    static constexpr int kDefaultMaxAgeDays = 14;
    static constexpr int kDefaultMaxSizeMB = 100;

    // A limit of 0 is no limit.
    void SetLimits(int maxAgeDays, int maxSizeMB);
    // Removes what the limits allow from folder, sparing the file names in keep; the number removed.
    int Prune(const XStringA& folder, const std::set<XStringA>& keep,
              std::chrono::system_clock::time_point now) const;

    // Whether a file name (without folder) is one the trace log makes.
    static bool IsTraceFileName(const XStringA& name);

private:
    int m_nMaxAgeDays = kDefaultMaxAgeDays;
    int m_nMaxSizeMB = kDefaultMaxSizeMB;
};
