// How the inquiry manager answers a connection it kept open: the application's HTTP server sends a 200
// answer with the given body and closes the connection. Called on the inquiry thread with no lock of the
// inquiry manager held.
#pragma once

#include "XStringA.h"

class IInquiryResponder
{
public:
    virtual ~IInquiryResponder() = default;

    // Sends the answer on the connection of handle and closes it; a connection that is already gone
    // only leaves a trace line.
    virtual void SendInquiryAnswer(int handle, const XStringA& body) = 0;
};
