// The operations that set printers up, as plain calls on values: saving, renaming and removing a
// printer, asking a printer on a port for its model, printing the sample label with saved or unsaved
// settings, and finding the ports a printer could be on. It works on the running service's device
// manager and configuration, and is made over the service by whoever needs it (the desktop windows).
// Safe from any thread; QueryModel, TestPrint, PrintSample and the port lists block on devices or the
// network, so a user interface runs them on a worker.
#pragma once

#include "XStringA.h"
#include "XStringAList.h"

class OstraServerService;

class CPrinterSetup
{
public:
    // How long the printer may take to say its model name.
    static constexpr int kModelQueryTimeoutMs = 2000;

    // What an operation came to.
    enum class Result {
        kDone,
        // The port did not open, or the sample label did not print.
        kNotReachable,
        // The printer gave no model name, or one the catalogue does not know.
        kUnknownModel,
        // The model has no label printing (an unknown device or a customer display).
        kNotAPrinter,
        // Another configured printer has the logical name.
        kNameTaken,
        // The device manager did not take the definition; the configuration is unchanged.
        kRefused,
    };

    // A printer's settings as a user chose them; the device type follows from the model.
    struct Printer
    {
        XStringA strLogicalName;
        XStringA strModel;
        int nPortType = 0;
        XStringA strPortName;
    };

    // REQUIRES: the service outlives this object.
    explicit CPrinterSetup(OstraServerService& service) : m_service(service) {}

    // --- Printers ----------------------------------------------------------------------------------
    // Whether another configured printer than previousName (empty for a new printer) is named name.
    bool IsNameTaken(const XStringA& name, const XStringA& previousName) const;
    // Adds the printer (previousName empty), gives it new settings (previousName its own name), or renames
    // it (previousName another name: the old printer leaves the device manager and the configuration
    // first); then saves its definition when the device manager took it.
    Result SavePrinter(const Printer& printer, const XStringA& previousName);
    // Removes the printer from the device manager and the configuration; a configured printer that never
    // got a controller (not a label printer) leaves the configuration all the same. False when neither
    // had it.
    bool RemovePrinter(const XStringA& name);
    // Prints the sample label on the configured printer of that name.
    bool PrintSample(const XStringA& name);
    // Prints the sample label with settings that have not been saved: kNotAPrinter for a model without
    // label printing, kNotReachable when it did not print.
    Result TestPrint(const Printer& printer);

    // --- Models ------------------------------------------------------------------------------------
    // Asks the printer on the port for its model name: kDone with model set, kUnknownModel, or
    // kNotReachable when the port did not open (or no question can be asked).
    Result QueryModel(int portType, const XStringA& portName, XStringA& model) const;
    // Whether the catalogue knows the model as a device with label printing.
    static bool IsPrinterModel(const XStringA& model);
    // The definition text of the settings, the device type taken from the catalogue (0 when unknown).
    static XStringA MakeDeviceText(const Printer& printer);

    // --- Ports -------------------------------------------------------------------------------------
    // The ports of one type (USB, serial, Bluetooth or parallel) a printer could be on now.
    static XStringAList ListPorts(int portType);
    // The addresses of the printers one discovery scan of the network finds.
    static XStringAList ScanNetwork();
    // "COMn:baud[:data bits:parity:stop bits:flow]"; empty for a name that does not begin with COM.
    static XStringA MakeSerialPortName(const XStringA& name, int baud, int dataBits, int parity, int stopBits,
                                       int flow);
    // "address:port".
    static XStringA MakeNetPortName(const XStringA& address, int port);

private:
    OstraServerService& m_service;
};
