#include "JobFailure.h"

#include "JsonText.h"
#include "ResultCode.h"

JobFailure JobFailure::Cancelled(const char* pszReason)
{
    JobFailure failure;
    failure.nCode = kResultError;
    failure.strKind = kCancelled;
    failure.strReason = pszReason;
    failure.nPrinted = 0;
    return failure;
}

JobFailure JobFailure::CancelledByClient(int nRow)
{
    JobFailure failure;
    failure.nCode = kResultCancelled;
    failure.strKind = kCancelled;
    failure.nRow = nRow;
    if (nRow < 0) {
        failure.strReason = "cancelled by its client before it started";
        failure.nPrinted = 0;
    } else {
        failure.strReason = "cancelled by its client; this row and the rest were not sent";
    }
    return failure;
}

XStringA JobFailure::ToJson() const
{
    XStringA json("{");
    auto member = [&json](const char* pszName, const XStringA& value) {
        if (value.IsEmpty()) return;
        json.AppendFormat("\"%s\":", pszName);
        json += JsonQuote(value);
        json += ",";
    };
    member("call", strCall);
    member("name", strName);
    if (nRow >= 0) json.AppendFormat("\"row\":%d,", nRow);
    json.AppendFormat("\"code\":%d,", nCode);
    member("kind", strKind);
    member("reason", strReason);
    member("argument", strArgument);
    json = json.Left(json.GetLength() - 1);
    json += "}";
    return json;
}
