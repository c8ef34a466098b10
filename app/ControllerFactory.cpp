#include "ControllerFactory.h"

#include "CLabelPrinterControllerFactory.h"
#include "CZPNDeviceList.h"

std::unique_ptr<IDeviceControllerFactory> MakeControllerFactory(CRequestResultStore& resultStore,
                                                                IMessageSink& messageSink)
{
    return std::make_unique<CLabelPrinterControllerFactory>(resultStore, messageSink);
}

void RestrictCatalogueToLabelPrinters()
{
    XStringAList& vendors = CZPNDeviceList::GetInstance()->GetVendorFilter();
    if (vendors.Find(CZPNDeviceList::kLabelVendor) < 0) vendors.Add(CZPNDeviceList::kLabelVendor);
}
