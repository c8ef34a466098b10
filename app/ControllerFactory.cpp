#include "ControllerFactory.h"

std::unique_ptr<IDeviceControllerFactory> MakeControllerFactory(CRequestResultStore&, IMessageSink&)
{
    return nullptr;
}
