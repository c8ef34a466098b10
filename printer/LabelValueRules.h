// The small value rules the drawing operations share: range checks and the flag digit. Stateless.
#pragma once

namespace LabelValueRules {

// nLow <= nValue <= nHigh; a check "at most n (unsigned)" is InRange(value, 0, n).
constexpr bool InRange(int nValue, int nLow, int nHigh)
{
    return nValue >= nLow && nValue <= nHigh;
}

// A flag as it is written in a line: 1 or 0.
constexpr int FlagDigit(bool bFlag)
{
    return bFlag ? 1 : 0;
}

}  // namespace LabelValueRules
