// Reading one catalogue row into a model entry.
#include "CZPNDeviceInfo.h"

#include <cstdlib>

#include "XStringAList.h"

namespace {

// A decimal field as C atoi reads it: leading blanks, a sign, digits; 0 for anything else.
int ReadNumber(const XStringA& strField)
{
    return std::atoi(strField.GetBuffer());
}

}  // namespace

CZPNDeviceInfo::CZPNDeviceInfo(const XStringA& strRow)
{
    const XStringAList fields = strRow.Split(",", false, false);
    const int nCount = fields.GetCount();
    if (nCount > 0) {
        m_strVendor = fields.GetAt(0);
        m_strVendor.Trim();
    }
    if (nCount > 1) m_strVendorId = fields.GetAt(1);
    if (nCount > 2) m_strProductId = fields.GetAt(2);
    if (nCount > 3) m_strModel = fields.GetAt(3);
    if (nCount > 4) {
        XStringA strClass = fields.GetAt(4);
        strClass.Trim();
        m_nClassCode = ReadNumber(strClass);
    }
    if (nCount > 5) m_nDpi = ReadNumber(fields.GetAt(5));
    if (nCount > 6) m_nMaxWidth = ReadNumber(fields.GetAt(6));
    if (nCount > 7) m_nPaperWidth = ReadNumber(fields.GetAt(7));
    if (nCount > 8) m_bFlag = fields.GetAt(8).ToBool();
}

XStringA CZPNDeviceInfo::GetDisplayName() const
{
    const int nBar = m_strModel.Find("|");
    return nBar < 0 ? m_strModel : m_strModel.Left(nBar);
}

bool CZPNDeviceInfo::MatchesName(const XStringA& strName) const
{
    // A field without "|" splits into itself, so one comparison covers both forms.
    return m_strModel.Split("|", false, false).Find(strName, true) >= 0;
}
