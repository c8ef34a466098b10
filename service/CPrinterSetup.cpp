#include "CPrinterSetup.h"

#include "CDeviceInfo.h"
#include "COstraServerConfig.h"
#include "CZPNDeviceList.h"
#include "IModelQuery.h"
#include "OstraServerService.h"
#include "PortLists.h"
#include "PortTypeCodes.h"

namespace {

// Catalogue classes without label printing: an unknown device and the customer display.
constexpr int kClassNone = 0;
constexpr int kClassCustomerDisplay = 5;

int CatalogueClass(const XStringA& model)
{
    const CZPNDeviceInfo* entry = CZPNDeviceList::GetInstance()->FindDevice(model);
    return entry != nullptr ? entry->GetClassNumber() : kClassNone;
}

}  // namespace

bool CPrinterSetup::IsNameTaken(const XStringA& name, const XStringA& previousName) const
{
    const COstraServerConfig* config = m_service.GetConfig();
    return name != previousName && config != nullptr && config->GetDeviceNames().Find(name) >= 0;
}

CPrinterSetup::Result CPrinterSetup::SavePrinter(const Printer& printer, const XStringA& previousName)
{
    if (IsNameTaken(printer.strLogicalName, previousName)) return Result::kNameTaken;
    const XStringA deviceText = MakeDeviceText(printer);
    CDeviceManager& manager = m_service.GetDeviceManager();
    bool accepted = false;
    if (previousName.IsEmpty()) {
        accepted = manager.AddDevice(deviceText);
    } else if (printer.strLogicalName != previousName) {
        // The old printer goes from the device manager and, when it was there, from the configuration.
        m_service.RemoveDevice(previousName);
        accepted = manager.AddDevice(deviceText);
    } else {
        accepted = manager.UpdateDevice(deviceText);
    }
    if (!accepted) return Result::kRefused;
    if (COstraServerConfig* config = m_service.GetConfig()) config->SaveDevice(deviceText);
    return Result::kDone;
}

bool CPrinterSetup::RemovePrinter(const XStringA& name)
{
    if (m_service.RemoveDevice(name)) return true;
    COstraServerConfig* config = m_service.GetConfig();
    return !m_service.GetDeviceManager().IsExists(name) && config != nullptr && config->RemoveDevice(name);
}

bool CPrinterSetup::PrintSample(const XStringA& name)
{
    return m_service.PrintSample(name);
}

CPrinterSetup::Result CPrinterSetup::TestPrint(const Printer& printer)
{
    if (!IsPrinterModel(printer.strModel)) return Result::kNotAPrinter;
    return m_service.TestPrint(MakeDeviceText(printer)) ? Result::kDone : Result::kNotReachable;
}

CPrinterSetup::Result CPrinterSetup::QueryModel(int portType, const XStringA& portName, XStringA& model) const
{
    IModelQuery* query = m_service.GetModelQuery();
    XStringA answer;
    if (query == nullptr || !query->QueryModel(portType, portName, kModelQueryTimeoutMs, answer))
        return Result::kNotReachable;
    if (answer.IsEmpty() || CZPNDeviceList::GetInstance()->FindDevice(answer) == nullptr)
        return Result::kUnknownModel;
    model = answer;
    return Result::kDone;
}

bool CPrinterSetup::IsPrinterModel(const XStringA& model)
{
    const int catalogueClass = CatalogueClass(model);
    return catalogueClass != kClassNone && catalogueClass != kClassCustomerDisplay;
}

XStringA CPrinterSetup::MakeDeviceText(const Printer& printer)
{
    return CDeviceInfo::MakeDeviceText(printer.strLogicalName, CatalogueClass(printer.strModel),
                                       printer.strModel, printer.nPortType, printer.strPortName);
}

XStringAList CPrinterSetup::ListPorts(int portType)
{
    return GetPortList(portType);
}

XStringAList CPrinterSetup::ScanNetwork()
{
    return GetPortList(kPortTypeNet);
}

XStringA CPrinterSetup::MakeSerialPortName(const XStringA& name, int baud, int dataBits, int parity,
                                           int stopBits, int flow)
{
    return BuildSerialPortName(name, baud, dataBits, parity, stopBits, flow);
}

XStringA CPrinterSetup::MakeNetPortName(const XStringA& address, int port)
{
    return BuildNetPortName(address, port);
}
