// The process-wide catalogue of device models, built once on first use: finds a model by the name a
// printer gives or by its USB product id, and knows each model's class. A filter of vendor tags,
// classes and model names can narrow what is found. Safe from any thread (the filter lists carry their
// own locks; the entries never change).
#pragma once

#include <memory>
#include <vector>

#include "CZPNDeviceInfo.h"
#include "XSingleton.h"
#include "XStringA.h"
#include "XStringAList.h"

class CZPNDeviceList : public XSingleton<CZPNDeviceList>
{
public:
    // The vendor tag of the label printers this system drives.
    static constexpr const char* kLabelVendor = "VELD";

    // The entry for "pid_XXXX" (prefix in any case), a four-hex-digit product id, or a model name
    // (ignoring ASCII case, any "|" alternative), the first allowed one in catalogue order; else null.
    const CZPNDeviceInfo* FindDevice(const XStringA& strKey) const;
    // Whether the entry passes the filter; every entry passes while the three lists are empty.
    bool IsAllowed(const CZPNDeviceInfo* pInfo) const;
    // The display name of the first allowed entry with exactly this product id, or empty.
    XStringA GetModelName(const XStringA& strProductId) const;
    // The product id of the first allowed entry of this model name, or empty.
    XStringA GetProductId(const XStringA& strModelName) const;
    // The class name of the entry FindDevice finds, or "Unknown Device".
    XStringA GetClassName(const XStringA& strKey) const;
    // The class name of a class number, or "Unknown Device" outside 0-7.
    XStringA GetClassNameOf(int nClassNumber) const;

    // The filter lists, changed directly by their users: vendor tags, class numbers as decimal texts,
    // display names. Comparisons are exact, with case.
    XStringAList& GetVendorFilter() { return m_listVendors; }
    XStringAList& GetClassFilter() { return m_listClasses; }
    XStringAList& GetModelFilter() { return m_listModels; }

    int GetCount() const { return static_cast<int>(m_arrDevices.size()); }
    // REQUIRES: 0 <= nIndex < GetCount().
    const CZPNDeviceInfo& GetAt(int nIndex) const { return *m_arrDevices[static_cast<size_t>(nIndex)]; }
    const XStringAList& GetRows() const { return m_listRows; }

private:
    friend class XSingleton<CZPNDeviceList>;
    CZPNDeviceList();

    const CZPNDeviceInfo* FindByProductId(const XStringA& strProductId) const;
    const CZPNDeviceInfo* FindByName(const XStringA& strName) const;

    XStringAList m_listVendors;
    XStringAList m_listClasses;
    XStringAList m_listModels;
    XStringAList m_listClassNames;
    XStringAList m_listRows;
    std::vector<std::unique_ptr<CZPNDeviceInfo>> m_arrDevices;
};
