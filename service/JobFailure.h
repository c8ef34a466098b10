// Why a print job failed: the call that failed last (its entry in the job and its API name), that call's
// result code, the kind of failure, a reason in words and, when an argument was refused, its name. The
// final answer carries it as its "Failure" member, and how many labels went to the printer. A plain value;
// one thread at a time.
#pragma once

#include "XStringA.h"

struct JobFailure
{
    // The kinds a page can tell apart.
    static constexpr const char* kUnreachable = "unreachable";  // not connected, or bytes not written
    static constexpr const char* kStatus = "status";            // the printer reported an error
    static constexpr const char* kNoStatus = "nostatus";        // no status came within the time asked
    static constexpr const char* kCall = "call";                // unknown call or wrong argument count
    static constexpr const char* kArgument = "argument";        // an argument was refused
    static constexpr const char* kFile = "file";                // a picture or file could not be read
    static constexpr const char* kForbidden = "forbidden";      // the server's settings refuse the call
    static constexpr const char* kRefused = "refused";          // the call's values were refused otherwise
    // The job never started (nothing was sent), or its client cancelled it (the rest was not sent).
    static constexpr const char* kCancelled = "cancelled";
    static constexpr const char* kStopped = "stopped";  // the server ended while the job was in hand
    static constexpr const char* kExpired = "expired";  // the result was dropped unfetched
    static constexpr const char* kRows = "rows";        // the rows, counters or copies cannot fill the calls

    // Why a queued job was dropped before it began.
    static constexpr const char* kServerStopped = "the server stopped before the job was printed";
    static constexpr const char* kPrinterRemoved =
        "the printer was removed from the settings before the job was printed";

    XStringA strCall;    // the job's entry name ("func3"), "data" for the data form; empty for the connection
    XStringA strName;    // the API call's name; empty for the connection
    int nCode = 0;       // the call's result code
    XStringA strKind;    // one of the kinds above; empty when nothing failed
    XStringA strReason;  // in words: "Paper Empty", "argument rotation is out of its range 0-3", ...
    XStringA strArgument;  // the refused argument's name, for kArgument
    int nRow = -1;         // the row of a job with rows whose label failed (0-based); -1 for none
    // The labels the job sent to the printer before it ended; -1 where the server cannot know (the
    // printer did not confirm, the server stopped while the job was printed).
    int nPrinted = -1;

    bool IsSet() const { return !strKind.IsEmpty(); }
    // A job dropped from its queue before it began: "error", kind cancelled, the reason given.
    static JobFailure Cancelled(const char* pszReason);
    // A job its client cancelled: "cancelled", kind cancelled; nRow is the first row not sent (-1: the
    // job was dropped from its queue, nothing sent).
    static JobFailure CancelledByClient(int nRow);
    // {"call":"func3","name":"draw1DBarcode","row":7,"code":3,"kind":"status","reason":"Paper Empty"};
    // members that are empty are left out, and "row" when there is none.
    XStringA ToJson() const;
};
