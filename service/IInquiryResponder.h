// How the inquiry manager answers a connection it kept waiting: the application's HTTP server sends a
// 200 answer with the given body, and the connection goes on to its next request or closes. Called on the
// inquiry thread (or the thread that stops the service) with no lock of the inquiry manager held.
#pragma once

#include "XStringA.h"

class IInquiryResponder
{
public:
    virtual ~IInquiryResponder() = default;

    // Sends the answer on the connection of handle. True when the connection was still
    // open and took the whole answer; false (and a trace line) when it had gone or failed.
    virtual bool SendInquiryAnswer(int handle, const XStringA& body) = 0;
};
