#include "CDeviceManager.h"

#include "ResultCode.h"

XStringA CDeviceManager::MakeResponseBody(int code, int requestId, const XStringA& responseId)
{
    XStringA body;
    body.Format("{\"RequestID\":%d,\"ResponseID\":\"%@\",\"Result\":\"%s\"}", requestId, responseId,
                GetResultWord(code));
    return body;
}

XStringA CDeviceManager::MakeShortResponse(int code)
{
    XStringA body;
    body.Format("{\"RequestID\":%d,\"Result\":\"%s\"}", 0, GetResultWord(code));
    return body;
}
