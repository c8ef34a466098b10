// Makes the label printer controllers of configured printers for the device manager, wired to the
// service's result store and message sink. The application installs one; called under the device
// manager's lock, from any thread.
#pragma once

#include "IDeviceControllerFactory.h"

class CRequestResultStore;
class IMessageSink;

class CLabelPrinterControllerFactory : public IDeviceControllerFactory
{
public:
    // REQUIRES: resultStore and messageSink outlive every controller made.
    CLabelPrinterControllerFactory(CRequestResultStore& resultStore, IMessageSink& messageSink);

    // A running, idle label printer controller for a label printer or a mobile label printer; null for
    // any other device type.
    std::unique_ptr<CDeviceController> CreateController(const CDeviceInfo& info) override;

private:
    CRequestResultStore& m_resultStore;
    IMessageSink& m_messageSink;
};
