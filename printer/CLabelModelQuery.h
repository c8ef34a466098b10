// The model-name question of the label printer driver, as the printer setting operations ask it: a
// driver object of its own per question opens the port, asks and closes the port. Safe from any thread.
#pragma once

#include "IModelQuery.h"

class CLabelModelQuery : public IModelQuery
{
public:
    bool QueryModel(int portType, const XStringA& portName, int timeoutMs, XStringA& model) override;
};
