#include "CLabelCallHost.h"

#include <utility>

#include "IMessageSink.h"

CLabelCallHost::CLabelCallHost(CLabelPrinter& printer, IMessageSink& messageSink, PauseFunction pause,
                               FileCallsFunction allowsFileCalls)
    : m_printer(printer),
      m_messageSink(messageSink),
      m_pause(std::move(pause)),
      m_allowsFileCalls(std::move(allowsFileCalls))
{}

void CLabelCallHost::ShowStatusMessage(const XStringA& deviceName, const XStringA& text) const
{
    m_messageSink.ShowMessage(deviceName, text);
}

bool CLabelCallHost::PauseWorker(unsigned milliseconds) const
{
    return m_pause(milliseconds);
}

bool CLabelCallHost::AllowsFileCalls() const
{
    return m_allowsFileCalls();
}
