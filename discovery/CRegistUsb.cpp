#include "CRegistUsb.h"

#include <mutex>

#include "CDeviceFile.h"
#include "CFindUsbList.h"
#include "Trace.h"

namespace {

std::mutex g_mutexRoot;
XStringA g_strRoot;

const char* ReadProblem(SysfsRead result)
{
    switch (result) {
        case SysfsRead::kMissing:
            return "missing";
        case SysfsRead::kTooLong:
            return "too long";
        case SysfsRead::kFailed:
            return "not readable";
        case SysfsRead::kOk:
            break;
    }
    return "";
}

// Reads a four-digit hexadecimal id attribute in lower case; false with a trace when it is not one.
bool ReadId(const UsbPrinterEntry& entry, const char* pszAttribute, XStringA& strId)
{
    const SysfsRead result =
        ReadSysfsAttribute(entry.strDeviceDir + "/" + pszAttribute, CRegistUsb::kMaxIdBytes, strId);
    if (result != SysfsRead::kOk) {
        TRACE_ERROR("CRegistUsb::CheckUsbDevicePath", "%@ : %s %s", entry.strName, pszAttribute,
                    ReadProblem(result));
        return false;
    }
    if (strId.GetLength() != 4 || !strId.IsHex()) {
        TRACE_ERROR("CRegistUsb::CheckUsbDevicePath", "%@ : %s is not a USB id", entry.strName, pszAttribute);
        return false;
    }
    strId.MakeLower();
    return true;
}

// A device without a serial is listed with an empty one; a serial that is too long or holds control
// characters is bad input and leaves the device out.
bool ReadSerial(const UsbPrinterEntry& entry, XStringA& strSerial)
{
    const SysfsRead result =
        ReadSysfsAttribute(entry.strDeviceDir + "/serial", CRegistUsb::kMaxSerialBytes, strSerial);
    if (result == SysfsRead::kMissing) return true;
    if (result != SysfsRead::kOk) {
        TRACE_ERROR("CRegistUsb::CheckUsbDevicePath", "%@ : serial %s", entry.strName, ReadProblem(result));
        return false;
    }
    for (const char* p = strSerial.GetBuffer(); *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            TRACE_ERROR("CRegistUsb::CheckUsbDevicePath", "%@ : serial holds control characters",
                        entry.strName);
            strSerial.Empty();
            return false;
        }
    }
    return true;
}

XStringA JoinMatching(const std::vector<std::unique_ptr<UsbDeviceInfo>>& devices, const XStringA& strWanted,
                      XStringA UsbDeviceInfo::*pField)
{
    XStringA strJoined;
    // An empty text would name every device without a serial.
    if (strWanted.IsEmpty()) return strJoined;
    XStringA strWantedLower = strWanted;
    strWantedLower.MakeLower();
    for (const auto& pInfo : devices) {
        XStringA strValue = (*pInfo).*pField;
        strValue.MakeLower();
        if (!strValue.Equals(strWantedLower)) continue;
        if (!strJoined.IsEmpty()) strJoined.Append("|");
        strJoined.Append(pInfo->strPath);
    }
    return strJoined;
}

}  // namespace

CRegistUsb::CRegistUsb(bool bUseFilter) : m_bUseFilter(bUseFilter)
{
    CFindUsbList::GetInstance()->AddEnumerationFilters();
}

void CRegistUsb::SetRoot(const XStringA& strRoot)
{
    std::lock_guard<std::mutex> lock(g_mutexRoot);
    g_strRoot = strRoot;
}

XStringA CRegistUsb::GetRoot()
{
    std::lock_guard<std::mutex> lock(g_mutexRoot);
    return g_strRoot;
}

void CRegistUsb::Enumerate()
{
    for (const UsbPrinterEntry& entry : ListUsbPrinterEntries(GetRoot(), kMaxEntries)) {
        UsbDeviceInfo info;
        if (CheckUsbDevicePath(entry, info)) AddDevice(info);
    }
}

bool CRegistUsb::CheckUsbDevicePath(const UsbPrinterEntry& entry, UsbDeviceInfo& info) const
{
    if (entry.strDeviceDir.IsEmpty()) {
        TRACE_ERROR("CRegistUsb::CheckUsbDevicePath", "%@ : no USB device behind the node", entry.strName);
        return false;
    }
    if (!ReadId(entry, "idVendor", info.strVendorId) || !ReadId(entry, "idProduct", info.strProductId) ||
        !ReadSerial(entry, info.strSerial))
        return false;
    info.strPath = entry.strNode;
    if (!m_bUseFilter) {
        TRACE("CRegistUsb::CheckUsbDevicePath", "no filter. return true");
    } else if (!CFindUsbList::GetInstance()->IsTarget(info.strVendorId, info.strProductId)) {
        return false;
    }
    if (!m_bCheckOpen) {
        // Attached means listed by sysfs with its node in place; the node goes when the device goes.
        return NodeExists(info.strPath);
    }
    {
        const int nResult = CDeviceFile::CheckOpen(info.strPath);
        if (nResult < 0) {
            TRACE("CRegistUsb::CheckUsbDevicePath", "%@ left out: %@", info.strPath,
                  CDeviceFile::ErrorText(nResult));
            return false;
        }
    }
    return true;
}

void CRegistUsb::AddDevice(const UsbDeviceInfo& info)
{
    int nSameProduct = 0;
    for (const auto& pInfo : m_listDevice) {
        if (pInfo->strPath.Equals(info.strPath)) return;
        if (pInfo->strProductId.Equals(info.strProductId)) ++nSameProduct;
    }
    auto pInfo = std::make_unique<UsbDeviceInfo>(info);
    pInfo->nOrdinal = nSameProduct + 1;
    pInfo->strPortName.Format("USB%02d:", static_cast<int>(m_listDevice.size()) + 1);
    m_listDevice.push_back(std::move(pInfo));
}

XStringAList CRegistUsb::GetPathList() const
{
    XStringAList list;
    for (const auto& pInfo : m_listDevice) list.Add(pInfo->strPath);
    return list;
}

XStringA CRegistUsb::GetPathsByProductId(const XStringA& strProductId) const
{
    return JoinMatching(m_listDevice, strProductId, &UsbDeviceInfo::strProductId);
}

XStringA CRegistUsb::GetPathsBySerial(const XStringA& strSerial) const
{
    return JoinMatching(m_listDevice, strSerial, &UsbDeviceInfo::strSerial);
}

bool CRegistUsb::HasPath(const XStringA& strPath) const
{
    for (const auto& pInfo : m_listDevice) {
        if (pInfo->strPath.Equals(strPath)) return true;
    }
    return false;
}
