// What a painter draws one command into: the label's picture, its problem list, the printer's
// resolution and the margin every item is moved by, with the checks each painter shares. Made by the
// renderer for one command; one thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "CItemFrame.h"
#include "CMonoRaster.h"
#include "CProblemList.h"
#include "CommandText.h"

struct PaintTarget
{
    // One item may cover at most this many dots before it is placed (a text of 4096 characters at the
    // largest cell fits).
    static constexpr long long kMaxItemDots = 64LL * 1024 * 1024;

    CMonoRaster& label;
    CProblemList& problems;
    int nDpi;
    int nLine;
    int nMarginX;
    int nMarginY;

    // The frame of an item at (x, y) of the command, margin added.
    CItemFrame Frame(int x, int y, int nRotation) const
    {
        return CItemFrame(static_cast<std::int64_t>(x) + nMarginX, static_cast<std::int64_t>(y) + nMarginY,
                          nRotation);
    }
    // Reads values[nFirst ...] as numbers; false (reported) when there are too few or one is not a number.
    bool Numbers(const CommandFields& fields, std::size_t nFirst, std::size_t nCount, int* pOut) const;
    // Reports an item that does not lie wholly on the label.
    void CheckFits(const CItemFrame& frame, std::int64_t u0, std::int64_t v0, std::int64_t u1,
                   std::int64_t v1, const char* pszWhat) const;
    // A value outside [nLow, nHigh] is reported and replaced by nDefault.
    int InRange(int nValue, int nLow, int nHigh, int nDefault, const char* pszWhat) const;
    // Scales a size given in dots at 203 dpi to this printer's resolution.
    int Scaled(int nDots203) const
    {
        return static_cast<int>((static_cast<long long>(nDots203) * nDpi + 101) / 203);
    }
};
