// The small value rules the drawing operations share: range checks, choices and the flag digit.
// Stateless.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "XStringA.h"

namespace LabelValueRules {

// nLow <= nValue <= nHigh; a check "at most n (unsigned)" is InRange(value, 0, n).
constexpr bool InRange(int nValue, int nLow, int nHigh)
{
    return nValue >= nLow && nValue <= nHigh;
}

// strValue is one of the choices, byte for byte.
inline bool IsOneOf(const XStringA& strValue, std::initializer_list<const char*> choices)
{
    return std::any_of(choices.begin(), choices.end(), [&](const char* psz) { return strValue.Equals(psz); });
}

// A flag as it is written in a line: 1 or 0.
constexpr int FlagDigit(bool bFlag)
{
    return bFlag ? 1 : 0;
}

}  // namespace LabelValueRules
