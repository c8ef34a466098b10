/*
 * Tests a value against an argument's refusing rule and finds the named entries of a call's fixed
 * argument array, which ends at the first null name or when full.
 */
#include "LabelApiCall.h"

#include <cstring>

bool LabelApiArgument::RefusesInt(int nValue) const
{
    return rule == LabelRangeRule::kRefused && pszChoices == nullptr && (nValue < nMin || nValue > nMax);
}

bool LabelApiArgument::RefusesText(const char* pszText, int nLength) const
{
    if (rule != LabelRangeRule::kRefused) return false;
    // A null list means the rule limits length; nMin is not consulted.
    if (pszChoices == nullptr) return nLength > nMax;
    // One of the space-separated choices, exactly.
    const char* pszAt = pszChoices;
    while (*pszAt != '\0') {
        const char* pszEnd = std::strchr(pszAt, ' ');
        const auto nChoice = static_cast<int>(pszEnd == nullptr ? std::strlen(pszAt) : pszEnd - pszAt);
        // Comparing lengths first keeps memcmp inside the choice: with "L M Q H", "Q" matches the
        // third and "LM" none.
        if (nChoice == nLength && std::memcmp(pszAt, pszText, static_cast<std::size_t>(nLength)) == 0)
            return false;
        if (pszEnd == nullptr) break;
        pszAt = pszEnd + 1;
    }
    return true;
}

int LabelApiCall::GetArgumentCount() const
{
    int nCount = 0;
    while (nCount < kMaxArguments && args[nCount].pszName != nullptr) ++nCount;
    return nCount;
}

const LabelApiArgument* LabelApiCall::GetArgument(int index) const
{
    return index >= 0 && index < GetArgumentCount() ? &args[index] : nullptr;
}
