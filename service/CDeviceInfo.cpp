/*
 * Turns a definition text of five fields joined by "|" into a device value and back, and sorts
 * printers by their type code. Parse fills the object first and then judges its fields, so a
 * caller gets either a complete definition or null. The writing side must keep the field order
 * that Parse reads.
 */
#include "CDeviceInfo.h"

namespace {

constexpr int kPieceCount = 5;
// What an empty number piece reads as; it makes the definition invalid.
constexpr int kMissingNumber = -1;

}  // namespace

CDeviceInfo::CDeviceInfo(const XStringA& logicalName, int printerType, const XStringA& physical, int portType,
                         const XStringA& portName)
    : m_nPrinterType(printerType),
      m_strPhysical(physical),
      m_strLogicalName(logicalName),
      m_nPortType(portType),
      m_strPortName(portName)
{}

std::unique_ptr<CDeviceInfo> CDeviceInfo::Parse(const XStringA& deviceText)
{
    // Empty pieces are kept so that a missing field shifts nothing and is caught below.
    const XStringAList pieces = deviceText.Split("|", false, false);
    // A "|" inside a name gives a sixth piece, so the whole text is refused rather than read with
    // shifted fields.
    if (pieces.GetCount() != kPieceCount) return nullptr;

    // ToInt reads an empty text as -1 and a text without leading digits as 0.
    auto info = std::make_unique<CDeviceInfo>(pieces.GetAt(0), pieces.GetAt(1).ToInt(), pieces.GetAt(2),
                                              pieces.GetAt(3).ToInt(), pieces.GetAt(4));
    if (info->m_strLogicalName.IsEmpty() || info->m_strPhysical.IsEmpty() || info->m_strPortName.IsEmpty()) {
        return nullptr;
    }
    // A written "-1" is refused like an empty piece, as both read as -1. "P|abc|M|1|X" passes with
    // type 0, which IsLabelPrinter then turns down.
    if (info->m_nPrinterType == kMissingNumber || info->m_nPortType == kMissingNumber) return nullptr;
    return info;
}

XStringA CDeviceInfo::MakeDeviceText(const XStringA& logicalName, int printerType, const XStringA& physical,
                                     int portType, const XStringA& portName)
{
    XStringA text;
    // ("P1", 1, "M", 16, "U") becomes "P1|1|M|16|U"; nothing is checked or escaped on the way.
    text.Format("%@|%d|%@|%d|%@", logicalName, printerType, physical, portType, portName);
    return text;
}

XStringA CDeviceInfo::GetTypeName(int code)
{
    switch (code) {
        case kDeviceLabelPrinter:
            return "Label Printer";
        case kDevicePosPrinter:
            return "POSPrinter";
        case kDeviceMobileReceiptPrinter:
            return "Mobile Receipt Printer";
        case kDeviceHubro:
            return "Hubro";
        case kDeviceKioskPrinter:
            return "Kiosk Printer";
        case kDeviceMobileLabelPrinter:
            return "Mobile Label Printer";
        // Codes 0 and 5 end here too, as neither has an enumerator.
        default:
            return "Unknown Device";
    }
}

XStringA CDeviceInfo::GetDeviceText() const
{
    return MakeDeviceText(m_strLogicalName, m_nPrinterType, m_strPhysical, m_nPortType, m_strPortName);
}

bool CDeviceInfo::IsLabelPrinter() const
{
    return m_nPrinterType == kDeviceLabelPrinter || m_nPrinterType == kDeviceMobileLabelPrinter;
}
