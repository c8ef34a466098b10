/*
 * Ignores path, name and view and overwrites the output references, so a caller that reuses a
 * variable never sees its earlier content.
 */
#include "CRegHelper.h"

int CRegHelper::GetValueType(const XStringA&, const XStringA&, bool)
{
    return kTypeMissing;
}

bool CRegHelper::GetValue(const XStringA&, const XStringA&, XStringA& text, std::uint64_t& number, bool)
{
    text.Empty();
    number = 0;
    return false;
}

XStringA CRegHelper::GetRegString(const XStringA&, const XStringA&)
{
    return XStringA();
}

std::uint32_t CRegHelper::GetRegNumber(const XStringA&, const XStringA&, std::uint32_t& output)
{
    output = 0;
    return 0;
}
