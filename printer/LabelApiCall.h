// One entry of an API set: a call's name, the number of arguments it takes, their kinds and what it
// does with them. The sets are constant tables, read from any thread.
#pragma once

class CLabelApiContext;

// How a call ended; the dispatch turns it into the result code and its trace.
enum class LabelCallOutcome {
    kDone,           // "success"
    kFailed,         // "error", with the "functions result fail" trace
    kFailedQuietly,  // "error" without a trace: an argument out of its range, a status error shown
};

// The outcome of an operation's bool result.
constexpr LabelCallOutcome Done(bool bResult)
{
    return bResult ? LabelCallOutcome::kDone : LabelCallOutcome::kFailed;
}

struct LabelApiCall
{
    // A count bound that is not checked.
    static constexpr int kAnyCount = -1;

    const char* pszName;
    // The count must lie within these bounds (kAnyCount: any count); a wrong count names the minimum.
    int nMinCount;
    int nMaxCount;
    // One letter per argument: 'i' integer, 'b' flag, 't' text, '-' required but not read.
    const char* pszKinds;
    LabelCallOutcome (*pfnRun)(CLabelApiContext& call);
};
