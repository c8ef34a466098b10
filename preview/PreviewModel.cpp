/*
 * Fills a preview's printer geometry from the device catalogue and derives the default label
 * length from it.
 */
#include "PreviewModel.h"

#include "CZPNDeviceInfo.h"
#include "CZPNDeviceList.h"

bool PreviewModel::FromCatalogue(const XStringA& name, PreviewModel& out)
{
    const CZPNDeviceInfo* pEntry = CZPNDeviceList::GetInstance()->FindDevice(name);
    if (pEntry == nullptr || pEntry->GetDpi() <= 0 || pEntry->GetMaxWidth() <= 0) return false;
    out.strName = pEntry->GetDisplayName();
    out.nDpi = pEntry->GetDpi();
    out.nMaxWidth = pEntry->GetMaxWidth();
    out.nPaperWidth = pEntry->GetPaperWidth();
    return true;
}

int PreviewModel::DefaultLength() const
{
    // Tenths of an inch: 4 inches of paper give 60, so 1218 dots at 203 dpi.
    const int nInches10 = nPaperWidth > 0 ? nPaperWidth * 15 : 60;
    return nDpi * nInches10 / 10;
}
