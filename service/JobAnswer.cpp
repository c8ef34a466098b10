#include "JobAnswer.h"

#include "JobFailure.h"
#include "ResultCode.h"

XStringA MakeResponseBody(int code, int requestId, const XStringA& responseId)
{
    XStringA body;
    body.Format("{\"RequestID\":%d,\"ResponseID\":\"%@\",\"Result\":\"%s\"}", requestId, responseId,
                GetResultWord(code));
    return body;
}

XStringA MakeResponseBody(int code, int requestId, const XStringA& responseId, const JobFailure& failure)
{
    XStringA body = MakeResponseBody(code, requestId, responseId);
    if (!failure.IsSet()) return body;
    body = body.Left(body.GetLength() - 1);
    // A page that was told "error" learns whether printing again would give a second label.
    if (failure.nPrinted >= 0) body.AppendFormat(",\"Printed\":%d", failure.nPrinted);
    body += ",\"Failure\":" + failure.ToJson() + "}";
    return body;
}

XStringA MakeDuplicatedBody(int requestId, const XStringA& responseId, const XStringA& firstResponseId)
{
    XStringA body = MakeResponseBody(kResultDuplicated, requestId, responseId);
    body = body.Left(body.GetLength() - 1);
    body += ",\"FirstResponseID\":\"" + firstResponseId + "\"}";
    return body;
}

XStringA WithWarnings(const XStringA& body, const std::vector<JobWarning>& warnings)
{
    if (warnings.empty() || body.IsEmpty()) return body;
    return body.Left(body.GetLength() - 1) + ",\"Warnings\":" + JobWarning::ListToJson(warnings) + "}";
}

XStringA MakeShortResponse(int code)
{
    XStringA body;
    body.Format("{\"RequestID\":%d,\"Result\":\"%s\"}", 0, GetResultWord(code));
    return body;
}
