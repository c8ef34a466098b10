// The parsed device definition of one configured printer: logical name, device type, physical name, and
// the type and name of its port. A short-lived value, made from a definition text by whoever needs it;
// one thread at a time.
#pragma once

#include <memory>

#include "XStringA.h"

// Device type codes ("PrinterType"). Only label printers, fixed and mobile, get a device controller.
enum DeviceType : int {
    kDeviceLabelPrinter = 1,
    kDevicePosPrinter = 2,
    kDeviceMobileReceiptPrinter = 3,
    kDeviceHubro = 4,
    kDeviceKioskPrinter = 6,
    kDeviceMobileLabelPrinter = 7,
};

class CDeviceInfo
{
public:
    CDeviceInfo() = default;
    CDeviceInfo(const XStringA& logicalName, int printerType, const XStringA& physical, int portType,
                const XStringA& portName);
    virtual ~CDeviceInfo() = default;

    // Reads "logical|type|physical|portType|portName". Null unless there are exactly five pieces, the
    // three names are not empty and neither number piece is empty (or -1). A number piece that is not a
    // number reads as 0.
    static std::unique_ptr<CDeviceInfo> Parse(const XStringA& deviceText);
    // The definition text of the given fields, the form Parse reads.
    static XStringA MakeDeviceText(const XStringA& logicalName, int printerType, const XStringA& physical,
                                   int portType, const XStringA& portName);
    // "Label Printer", "Mobile Label Printer", ...; "Unknown Device" for a code without a name.
    static XStringA GetTypeName(int code);

    // The definition text of this device.
    XStringA GetDeviceText() const;
    // True for the types that get a device controller.
    bool IsLabelPrinter() const;

    int m_nPrinterType = 0;
    XStringA m_strPhysical;
    XStringA m_strLogicalName;
    int m_nPortType = 0;
    XStringA m_strPortName;
};
