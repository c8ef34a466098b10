/*
 * Passes a call's requests straight on to the sink and functions given at construction. Nothing is
 * cached, so the stop state and the file access are asked anew each time; an empty function would
 * throw std::bad_function_call.
 */
#include "CLabelCallHost.h"

#include <utility>

#include "IMessageSink.h"

CLabelCallHost::CLabelCallHost(CLabelPrinter& printer, IMessageSink& messageSink, PauseFunction pause,
                               FileAccessFunction fileAccess)
    : m_printer(printer),
      m_messageSink(messageSink),
      m_pause(std::move(pause)),
      m_fileAccess(std::move(fileAccess))
{}

void CLabelCallHost::ShowStatusMessage(const XStringA& deviceName, const XStringA& text) const
{
    m_messageSink.ShowMessage(deviceName, text);
}

bool CLabelCallHost::PauseWorker(unsigned milliseconds) const
{
    return m_pause(milliseconds);
}

LabelFileAccess CLabelCallHost::GetFileAccess() const
{
    return m_fileAccess();
}
