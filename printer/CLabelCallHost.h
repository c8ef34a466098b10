// What a call of an API set may use of the controller that runs it, and nothing more: the printer, the
// message window for a status error, a pause that ends when the controller stops, and what calls may
// read of the files of this computer. The label printer controller makes one for its printer and hands it to
// every call, so that the calls never see the controller itself. Used by the thread that runs the calls.
#pragma once

#include <functional>

#include "LabelFileAccess.h"
#include "XStringA.h"

class CLabelPrinter;
class IMessageSink;

class CLabelCallHost
{
public:
    // Waits up to the given milliseconds; true when the controller is stopping.
    using PauseFunction = std::function<bool(unsigned milliseconds)>;
    // What the calls that read files of this computer may do for the job in hand.
    using FileAccessFunction = std::function<LabelFileAccess()>;

    // REQUIRES: printer and messageSink outlive the host; so does whatever the functions use.
    CLabelCallHost(CLabelPrinter& printer, IMessageSink& messageSink, PauseFunction pause,
                   FileAccessFunction fileAccess);
    CLabelCallHost(const CLabelCallHost&) = delete;
    CLabelCallHost& operator=(const CLabelCallHost&) = delete;

    CLabelPrinter& Printer() const { return m_printer; }
    // Shows a printer's status error (text) for the printer named deviceName to the person at the
    // computer.
    void ShowStatusMessage(const XStringA& deviceName, const XStringA& text) const;
    bool PauseWorker(unsigned milliseconds) const;
    LabelFileAccess GetFileAccess() const;

private:
    CLabelPrinter& m_printer;
    IMessageSink& m_messageSink;
    PauseFunction m_pause;
    FileAccessFunction m_fileAccess;
};
