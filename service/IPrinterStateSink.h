// What a printer's controller tells whoever shows its live state (the event stream of web pages): its
// state after every change it may have made, and the start and end of each job. Called on the
// controller's thread (a status poll: the poller's, a sample print: the caller's), with no lock of the
// controller held; the receiver drops what did not change.
#pragma once

#include "XStringA.h"

class IPrinterStateSink
{
public:
    virtual ~IPrinterStateSink() = default;

    // The state ("online", "offline", "busy", "unknown") and the last status text of the printer.
    virtual void PrinterStateChanged(const XStringA& printer, const XStringA& state,
                                     const XStringA& lastStatus) = 0;
    // A job's progress: state "printing" when it starts and as its rows print, "done" or "failed" when
    // it ends; printed of total rows (a job without rows is one row).
    virtual void JobProgressed(const XStringA& printer, const XStringA& responseId, const XStringA& state,
                               int printed, int total) = 0;
};
