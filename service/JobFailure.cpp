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
