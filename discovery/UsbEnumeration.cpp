#include "UsbEnumeration.h"

#include "CDeviceFile.h"
#include "CZPNDeviceList.h"
#include "Trace.h"

namespace {

// More digits than any list position needs; a longer number is the last printer anyway.
constexpr int kMaxPositionDigits = 4;

CRegistUsb EnumerateFiltered()
{
    CRegistUsb enumeration(true);
    enumeration.Enumerate();
    return enumeration;
}

// Device paths begin with the node folder: "/dev/", or its place under a root a test chose.
bool IsDevicePath(const XStringA& strName)
{
    return strName.StartsWith((CRegistUsb::GetRoot() + "/dev/").GetBuffer());
}

bool IsProductIdText(const XStringA& strText)
{
    return strText.GetLength() == 4 && strText.IsHex();
}

bool IsDecimal(const XStringA& strText)
{
    if (strText.IsEmpty()) return false;
    for (const char* p = strText.GetBuffer(); *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
    }
    return true;
}

// "usb", optionally a number and a colon: the path at that position of the list.
XStringA ResolvePosition(const XStringA& strName, const XStringA& strLower, const CRegistUsb& enumeration)
{
    const XStringAList paths = enumeration.GetPathList();
    if (paths.GetCount() == 0) return XStringA();
    int nPosition = 1;
    const XStringA strRest = strLower.Mid(3);
    const int nColon = strRest.Find(":");
    if (nColon >= 0) {
        const XStringA strNumber = strRest.Left(nColon);
        int nNumber = 0;
        if (IsDecimal(strNumber)) {
            // Leading zeros are allowed (USB01:); the value is capped, a later check lowers it anyway.
            XStringA strDigits = strNumber;
            while (strDigits.GetLength() > 1 && strDigits.StartsWith("0")) strDigits = strDigits.Mid(1);
            nNumber = strDigits.GetLength() > kMaxPositionDigits ? paths.GetCount() : strDigits.ToInt();
        }
        if (nNumber < 1) {
            TRACE_ERROR("ResolveUsbPortName", "%@ names no printer position (USB01: is the first)", strName);
            return XStringA();
        }
        nPosition = nNumber;
    }
    if (nPosition > paths.GetCount()) nPosition = paths.GetCount();
    return paths.GetAt(nPosition - 1);
}

// A path is used only when it is the node of an attached USB printer (the filters do not apply: a
// path names its printer outright), so that a port name never opens some other device or file.
XStringA ResolveNodePath(const XStringA& strName)
{
    CRegistUsb all(false);
    all.SetCheckOpen(false);
    all.Enumerate();
    for (const auto& pInfo : all.GetDevices()) {
        if (pInfo->strPath.Equals(strName) || CDeviceFile::IsSameFile(pInfo->strPath, strName))
            return strName;
    }
    TRACE_ERROR("ResolveUsbPortName", "%@ is not the node of an attached USB printer", strName);
    return XStringA();
}

}  // namespace

XStringAList GetUsbPathList()
{
    return EnumerateFiltered().GetPathList();
}

XStringA GetUsbPathsByProductId(const XStringA& strProductId)
{
    return EnumerateFiltered().GetPathsByProductId(strProductId);
}

XStringA GetUsbPathsBySerial(const XStringA& strSerial)
{
    return EnumerateFiltered().GetPathsBySerial(strSerial);
}

XStringA ResolveUsbPortName(const XStringA& strName)
{
    if (strName.IsEmpty()) return XStringA();
    // A device path is checked against an unfiltered walk of its own.
    if (IsDevicePath(strName)) return ResolveNodePath(strName);
    return ResolveUsbPortName(strName, EnumerateFiltered());
}

XStringA ResolveUsbPortName(const XStringA& strName, const CRegistUsb& enumeration)
{
    if (strName.IsEmpty()) return XStringA();
    if (IsDevicePath(strName)) return ResolveNodePath(strName);
    XStringA strLower = strName;
    strLower.MakeLower();

    XStringA strPaths;
    if (strLower.StartsWith("usb")) {
        strPaths = ResolvePosition(strName, strLower, enumeration);
    } else if (strLower.StartsWith("pid_")) {
        const XStringA strId = strLower.Mid(4);
        if (IsProductIdText(strId)) strPaths = enumeration.GetPathsByProductId(strId);
    } else if (IsProductIdText(strLower)) {
        strPaths = enumeration.GetPathsByProductId(strLower);
    } else {
        const XStringA strProductId = CZPNDeviceList::GetInstance()->GetProductId(strName);
        strPaths = strProductId.IsEmpty() ? enumeration.GetPathsBySerial(strName)
                                          : enumeration.GetPathsByProductId(strProductId);
    }
    if (strPaths.Find("|") >= 0) {
        TRACE_ERROR("ResolveUsbPortName", "%@ names several printers (%@); USBnn: picks one", strName,
                    strPaths);
    }
    return strPaths;
}

bool IsUsbIdentityName(const XStringA& strName)
{
    XStringA strLower = strName;
    strLower.MakeLower();
    return !strName.IsEmpty() && !strLower.StartsWith("usb") && !IsDevicePath(strName);
}
