// How the printer setting operations ask a printer on a port for its model name without knowing the
// printer drivers: the application installs the label printer driver's question. Each call opens and
// closes a port of its own, so implementations are safe from any thread; a call blocks until the answer
// or its time-out.
#pragma once

#include "XStringA.h"

class IModelQuery
{
public:
    virtual ~IModelQuery() = default;

    // Opens the port, asks the printer for its model name (waiting at most timeoutMs) and closes the port
    // again: false when the port did not open. model is the answer as it came, empty when none did.
    virtual bool QueryModel(int portType, const XStringA& portName, int timeoutMs, XStringA& model) = 0;
};
