// The device manager: the builders of the JSON answers about a job, which every part of the print
// service uses. The builders are safe from any thread.
#pragma once

#include "XStringA.h"

class CDeviceManager
{
public:
    // {"RequestID":<requestId>,"ResponseID":"<responseId>","Result":"<word of code>"}. Nothing is
    // escaped: the identifier is inserted as it stands.
    static XStringA MakeResponseBody(int code, int requestId, const XStringA& responseId);
    // {"RequestID":0,"Result":"<word of code>"}, for answers that name no job.
    static XStringA MakeShortResponse(int code);
};
