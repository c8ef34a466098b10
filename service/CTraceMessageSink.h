// The message sink of a server without a desktop: each printer status error becomes one error line in
// the main trace. Safe from any thread.
#pragma once

#include "IMessageSink.h"

class CTraceMessageSink : public IMessageSink
{
public:
    void ShowMessage(const XStringA& deviceName, const XStringA& text) override;
};
