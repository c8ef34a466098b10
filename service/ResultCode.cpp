#include "ResultCode.h"

namespace {

const char* const kResultWords[kResultCodeCount] = {
    "ready",           "progress",
    "success",         "error",
    "duplicated",      "not found match device",
    "error json data", "invalid json data",
    "timeout",         "not Supported MSR",
    "cancelled",
};

}  // namespace

bool IsResultCode(int code)
{
    return code >= 0 && code < kResultCodeCount;
}

const char* GetResultWord(int code)
{
    return IsResultCode(code) ? kResultWords[code] : kResultWords[kResultError];
}

bool IsFinalResult(int code)
{
    switch (code) {
        case kResultSuccess:
        case kResultError:
        case kResultNotFoundDevice:
        case kResultErrorJsonData:
        case kResultInvalidJsonData:
        case kResultTimeout:
        case kResultCancelled:
            return true;
        default:
            return false;
    }
}
