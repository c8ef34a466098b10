// Where a controller thread hands a printer's status error for the person at the computer: the desktop
// interface shows it in its message window, a headless server writes it to the trace. Implementations
// are called from controller threads and must return without waiting for the user.
#pragma once

#include "XStringA.h"

class IMessageSink
{
public:
    virtual ~IMessageSink() = default;

    // Shows text (a printer status text such as "Cover Open") for the printer named deviceName; a later
    // message replaces an earlier one.
    virtual void ShowMessage(const XStringA& deviceName, const XStringA& text) = 0;
};
