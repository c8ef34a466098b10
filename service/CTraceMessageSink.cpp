#include "CTraceMessageSink.h"

#include "Trace.h"

void CTraceMessageSink::ShowMessage(const XStringA& deviceName, const XStringA& text)
{
    TRACE_ERROR("CTraceMessageSink::ShowMessage", "%@ : %@", deviceName, text);
}
