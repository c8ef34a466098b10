/*
 * Checks shared by the painters, each adding what it finds to the problem list under the command's
 * line number. Numbers stops the item by returning false, whereas CheckFits and InRange only
 * report and let drawing go on.
 */
#include "PaintTarget.h"

#include <string>

bool PaintTarget::Numbers(const CommandFields& fields, std::size_t nFirst, std::size_t nCount,
                          int* pOut) const
{
    if (fields.values.size() < nFirst + nCount) {
        problems.Add(nLine, "too few fields (%zu, %zu needed); not drawn", fields.values.size(),
                     nFirst + nCount);
        return false;
    }
    for (std::size_t i = 0; i < nCount; ++i) {
        // Numbers read before a bad one are already in pOut, so the caller uses the array only on
        // true. The message counts fields from 1.
        if (!ReadNumber(fields.values[nFirst + i], pOut[i])) {
            const std::string text(fields.values[nFirst + i].substr(0, 20));
            problems.Add(nLine, "field %zu is not a number (\"%s\"); not drawn", nFirst + i + 1,
                         text.c_str());
            return false;
        }
    }
    return true;
}

void PaintTarget::CheckFits(const CItemFrame& frame, std::int64_t u0, std::int64_t v0, std::int64_t u1,
                            std::int64_t v1, const char* pszWhat) const
{
    if (!frame.Fits(label, u0, v0, u1, v1))
        problems.Add(nLine, "%s reaches beyond the label; cut off", pszWhat);
}

int PaintTarget::InRange(int nValue, int nLow, int nHigh, int nDefault, const char* pszWhat) const
{
    // The default need not be the nearest limit: 40 columns for a range of 1-30 becomes 5, while
    // callers that want the nearest pass a clamped value.
    if (nValue >= nLow && nValue <= nHigh) return nValue;
    problems.Add(nLine, "%s %d is outside %d-%d; %d used", pszWhat, nValue, nLow, nHigh, nDefault);
    return nDefault;
}
