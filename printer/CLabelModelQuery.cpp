#include "CLabelModelQuery.h"

#include "CLabelPrinter.h"

bool CLabelModelQuery::QueryModel(int portType, const XStringA& portName, int timeoutMs, XStringA& model)
{
    CLabelPrinter printer;
    return printer.Connection().QueryModelName(portType, portName, timeoutMs, model);
}
