// The controllers this program makes for its configured printers: the factory the application installs
// in the device manager. Main thread.
#pragma once

#include <memory>

#include "IDeviceControllerFactory.h"
#include "IModelQuery.h"

class CRequestResultStore;
class IMessageSink;

// The factory of label printer controllers, wired to the result store and the message sink.
// REQUIRES: both outlive the factory and every controller it makes.
std::unique_ptr<IDeviceControllerFactory> MakeControllerFactory(CRequestResultStore& resultStore,
                                                                IMessageSink& messageSink);
// The label printer driver's model-name question, for the printer setting operations.
std::unique_ptr<IModelQuery> MakeModelQuery();
// Narrows the model catalogue to the vendor of the label printers this program drives.
void RestrictCatalogueToLabelPrinters();
