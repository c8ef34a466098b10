// One model of the device catalogue, read from one catalogue row: vendor tag, USB ids, model name(s),
// class and printing geometry. Not changed after it is read; safe to read from any thread.
#pragma once

#include "XStringA.h"

class CZPNDeviceInfo
{
public:
    // Reads a row of 5 fields (no geometry) or 9: vendor, vendor id, product id, model, class code,
    // then resolution, maximum print width, paper width and flag. Empty fields are kept.
    explicit CZPNDeviceInfo(const XStringA& strRow);
    virtual ~CZPNDeviceInfo() = default;

    const XStringA& GetVendor() const { return m_strVendor; }
    const XStringA& GetVendorId() const { return m_strVendorId; }
    const XStringA& GetProductId() const { return m_strProductId; }
    // The model field: alternative names separated by "|", the first being the display name.
    const XStringA& GetModel() const { return m_strModel; }
    XStringA GetDisplayName() const;
    // True when strName equals the model field, or one of its alternatives, ignoring ASCII case.
    bool MatchesName(const XStringA& strName) const;
    int GetClassCode() const { return m_nClassCode; }
    // The class code divided by 10: 1 label printer, 7 mobile label printer, ...
    int GetClassNumber() const { return m_nClassCode / 10; }
    int GetDpi() const { return m_nDpi; }
    int GetMaxWidth() const { return m_nMaxWidth; }
    int GetPaperWidth() const { return m_nPaperWidth; }
    bool GetFlag() const { return m_bFlag; }

private:
    XStringA m_strVendor;
    XStringA m_strVendorId;
    XStringA m_strProductId;
    XStringA m_strModel;
    int m_nClassCode = 0;
    int m_nDpi = 0;
    int m_nMaxWidth = 0;
    int m_nPaperWidth = 0;
    bool m_bFlag = false;
};
