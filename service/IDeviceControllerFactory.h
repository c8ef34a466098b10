// How the device manager makes the controllers of configured printers without knowing the printer
// drivers: the application installs a factory that makes the label printer controller, wired to the
// service's result store and message sink. Called by the device manager under its lock.
#pragma once

#include <memory>

class CDeviceController;
class CDeviceInfo;

class IDeviceControllerFactory
{
public:
    virtual ~IDeviceControllerFactory() = default;

    // A new, running and idle controller for the device that info describes, or null when that device
    // type has none. The caller gives it its settings (SetDeviceInfo) and owns it.
    virtual std::unique_ptr<CDeviceController> CreateController(const CDeviceInfo& info) = 0;
};
