#include "ControllerFactory.h"

#include "CLabelModelQuery.h"
#include "CLabelPrinterControllerFactory.h"
#include "CZPNDeviceList.h"

std::unique_ptr<IDeviceControllerFactory> MakeControllerFactory(CRequestResultStore& resultStore,
                                                                IMessageSink& messageSink)
{
    return std::make_unique<CLabelPrinterControllerFactory>(resultStore, messageSink);
}

std::unique_ptr<IModelQuery> MakeModelQuery()
{
    return std::make_unique<CLabelModelQuery>();
}

void RestrictCatalogueToLabelPrinters()
{
    XStringAList& vendors = CZPNDeviceList::GetInstance()->GetVendorFilter();
    if (vendors.Find(CZPNDeviceList::kLabelVendor) < 0) vendors.Add(CZPNDeviceList::kLabelVendor);
}
