// Building the catalogue, the filter and the look-ups by model name and product id.
#include "CZPNDeviceList.h"

#include "DeviceCatalogueRows.h"

namespace {

// The position in this table is the class number, so class code 71 gives 71 / 10 = 7, "Mobile
// Label Printer". Entry 0 is also the fallback name, so it has to stay first.
constexpr const char* kClassNames[] = {
    "Unknown Device", "Label Printer",    "POSPrinter",    "Mobile Receipt Printer",
    "Hubro",          "Customer Display", "Kiosk Printer", "Mobile Label Printer",
};

// "pid_" in any letter case.
bool HasPidPrefix(const XStringA& strKey)
{
    if (strKey.GetLength() < 4) return false;
    XStringA strHead = strKey.Left(4);
    strHead.MakeLower();
    return strHead.Equals("pid_");
}

}  // namespace

// Entries are parsed in row order, and that order settles duplicates: id "2b81" finds "MR-80N"
// before "MR-80NX". The array is not changed afterwards, so the plain pointers handed out by the
// look-ups stay valid as long as the catalogue.
CZPNDeviceList::CZPNDeviceList()
{
    for (const XStringA& strRow : MakeDeviceCatalogueRows()) m_listRows.Add(strRow);
    for (int i = 0; i < m_listRows.GetCount(); ++i)
        m_arrDevices.push_back(std::make_unique<CZPNDeviceInfo>(m_listRows.GetAt(i)));
    for (const char* pszName : kClassNames) m_listClassNames.Add(pszName);
}

bool CZPNDeviceList::IsAllowed(const CZPNDeviceInfo* pInfo) const
{
    if (pInfo == nullptr) return false;
    // The three lists are alternatives, not joint conditions: with vendor "KORRA" and class "7"
    // set, the "VELD" model "VM-20" passes by its class alone.
    if (m_listVendors.GetCount() == 0 && m_listClasses.GetCount() == 0 && m_listModels.GetCount() == 0)
        return true;
    // Only the display name counts here: "VL-300" admits the row "VL-300|VL-300E", while "VL-300E"
    // does not.
    if (m_listModels.Find(pInfo->GetDisplayName()) >= 0) return true;
    XStringA strClass;
    strClass.Format("%d", pInfo->GetClassNumber());
    if (m_listClasses.Find(strClass) >= 0) return true;
    return m_listVendors.Find(pInfo->GetVendor()) >= 0;
}

const CZPNDeviceInfo* CZPNDeviceList::FindByProductId(const XStringA& strProductId) const
{
    for (const auto& pInfo : m_arrDevices) {
        // An entry the filter rejects does not end the search, so a later row with the same id can
        // still be found.
        if (pInfo->GetProductId().Equals(strProductId) && IsAllowed(pInfo.get())) return pInfo.get();
    }
    return nullptr;
}

const CZPNDeviceInfo* CZPNDeviceList::FindByName(const XStringA& strName) const
{
    for (const auto& pInfo : m_arrDevices) {
        if (pInfo->MatchesName(strName) && IsAllowed(pInfo.get())) return pInfo.get();
    }
    return nullptr;
}

const CZPNDeviceInfo* CZPNDeviceList::FindDevice(const XStringA& strKey) const
{
    if (HasPidPrefix(strKey)) return FindByProductId(strKey.Mid(4));
    // There is no second try by name when the id is unknown. GetProductId goes straight to
    // FindByName, so it does resolve "FACE", to "1f22".
    if (strKey.GetLength() == 4 && strKey.IsHex()) return FindByProductId(strKey);
    return FindByName(strKey);
}

XStringA CZPNDeviceList::GetModelName(const XStringA& strProductId) const
{
    const CZPNDeviceInfo* pInfo = FindByProductId(strProductId);
    return pInfo != nullptr ? pInfo->GetDisplayName() : XStringA();
}

XStringA CZPNDeviceList::GetProductId(const XStringA& strModelName) const
{
    const CZPNDeviceInfo* pInfo = FindByName(strModelName);
    return pInfo != nullptr ? pInfo->GetProductId() : XStringA();
}

XStringA CZPNDeviceList::GetClassName(const XStringA& strKey) const
{
    const CZPNDeviceInfo* pInfo = FindDevice(strKey);
    return GetClassNameOf(pInfo != nullptr ? pInfo->GetClassNumber() : 0);
}

XStringA CZPNDeviceList::GetClassNameOf(int nClassNumber) const
{
    if (nClassNumber < 0 || nClassNumber >= m_listClassNames.GetCount()) return m_listClassNames.GetAt(0);
    return m_listClassNames.GetAt(nClassNumber);
}
