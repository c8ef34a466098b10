#include "CFindUsbList.h"

#include "DeviceCatalogueRows.h"
#include "Trace.h"

namespace {

constexpr int kIdLength = 4;
constexpr int kVendorStart = 4;
constexpr int kProductStart = 13;

// The id with its prefix, lower case; "0000" for an empty id.
XStringA PrefixedId(const XStringA& strId, const char* pszPrefix)
{
    XStringA strResult = strId;
    strResult.MakeLower();
    if (strResult.IsEmpty()) strResult = "0000";
    if (!strResult.StartsWith(pszPrefix)) strResult = XStringA(pszPrefix) + strResult;
    return strResult;
}

bool IsIdAfterPrefix(const XStringA& strPrefixed)
{
    const XStringA strId = strPrefixed.Mid(4);
    return strId.GetLength() == kIdLength && strId.IsHex();
}

bool SameId(const XStringA& strFilterId, const XStringA& strDeviceId)
{
    if (strFilterId.Equals("0000")) return true;
    XStringA strDevice = strDeviceId;
    strDevice.MakeLower();
    return strFilterId.Equals(strDevice);
}

}  // namespace

void CFindUsbList::AddFindList(const XStringA& strVendor, const XStringA& strProduct)
{
    const XStringA strVendorPart = PrefixedId(strVendor, "vid_");
    const XStringA strProductPart = PrefixedId(strProduct, "pid_");
    if (!IsIdAfterPrefix(strVendorPart) || !IsIdAfterPrefix(strProductPart)) {
        TRACE_ERROR("CFindUsbList::AddFindList", "not a USB id filter : %@&%@", strVendorPart,
                    strProductPart);
        return;
    }
    const XStringA strFilter = strVendorPart + "&" + strProductPart;
    std::lock_guard<std::mutex> lock(m_mutexFilters);
    if (m_listFilters.Find(strFilter) < 0) m_listFilters.Add(strFilter);
}

bool CFindUsbList::IsTarget(const XStringA& strVendorId, const XStringA& strProductId) const
{
    std::lock_guard<std::mutex> lock(m_mutexFilters);
    for (int i = 0; i < m_listFilters.GetCount(); ++i) {
        // Every listed filter has the exact form, so both ids lie inside it.
        const XStringA strFilter = m_listFilters.GetAt(i);
        if (SameId(strFilter.Mid(kVendorStart, kIdLength), strVendorId) &&
            SameId(strFilter.Mid(kProductStart, kIdLength), strProductId))
            return true;
    }
    return false;
}

void CFindUsbList::AddStartUpFilter()
{
    const UsbFilterRow row = GetStartUpUsbFilter();
    AddFindList(row.pszVendorId, row.pszProductId);
}

void CFindUsbList::AddEnumerationFilters()
{
    for (const UsbFilterRow& row : GetEnumerationUsbFilters()) AddFindList(row.pszVendorId, row.pszProductId);
}

XStringAList CFindUsbList::GetFilters() const
{
    std::lock_guard<std::mutex> lock(m_mutexFilters);
    return m_listFilters;
}

int CFindUsbList::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexFilters);
    return m_listFilters.GetCount();
}

void CFindUsbList::RemoveAll()
{
    std::lock_guard<std::mutex> lock(m_mutexFilters);
    m_listFilters.RemoveAll();
}
