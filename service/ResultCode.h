// The result codes that every answer about a print job carries, with the word each one is shown as.
// Plain constants and a lookup table; safe from any thread.
#pragma once

enum ResultCode : int {
    kResultReady = 0,            // accepted and queued
    kResultProgress = 1,         // being executed
    kResultSuccess = 2,          // completed without a failing call; a call succeeded
    kResultError = 3,            // a connection or a call failed
    kResultDuplicated = 4,       // the same request identifier is still queued
    kResultNotFoundDevice = 5,   // no usable printer has that name; an unknown response identifier
    kResultErrorJsonData = 6,    // a call outside its API set or with the wrong argument count
    kResultInvalidJsonData = 7,  // a body that is not JSON, or a refused mode
    kResultTimeout = 8,          // produced by nothing; final for an inquiry
    kResultNotSupportedMsr = 9,  // produced by nothing; not final for an inquiry
    kResultCancelled = 10,       // stopped or dropped because its client cancelled it
};

inline constexpr int kResultCodeCount = 11;

// True for 0 .. 10.
bool IsResultCode(int code);
// True for the codes that end a status inquiry: success, error, not found, both JSON refusals,
// timeout and cancelled. "ready", "progress", "duplicated" and "not Supported MSR" keep it waiting.
bool IsFinalResult(int code);
// The "Result" word of the code ("ready" .. "cancelled"). A code outside the table is a failure
// of whoever produced it and reads as "error".
const char* GetResultWord(int code);
