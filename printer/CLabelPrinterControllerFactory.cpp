/*
 * Turns a device's configuration into a new label controller, handing on the two references kept
 * at construction; other device types yield null, and the caller owns the result.
 */
#include "CLabelPrinterControllerFactory.h"

#include "CDeviceInfo.h"
#include "CLabelPrinterController.h"

CLabelPrinterControllerFactory::CLabelPrinterControllerFactory(CRequestResultStore& resultStore,
                                                               IMessageSink& messageSink)
    : m_resultStore(resultStore), m_messageSink(messageSink)
{}

std::unique_ptr<CDeviceController> CLabelPrinterControllerFactory::CreateController(const CDeviceInfo& info)
{
    if (!info.IsLabelPrinter()) return nullptr;
    return std::make_unique<CLabelPrinterController>(m_resultStore, m_messageSink);
}
