#include "CRegHelper.h"

int CRegHelper::GetValueType(const XStringA& path, const XStringA& valueName, bool view32)
{
    return kTypeMissing;
}

bool CRegHelper::GetValue(const XStringA& path, const XStringA& valueName, XStringA& text,
                          std::uint64_t& number, bool view32)
{
    text.Empty();
    number = 0;
    return false;
}

XStringA CRegHelper::GetRegString(const XStringA& path, const XStringA& valueName)
{
    return XStringA();
}

std::uint32_t CRegHelper::GetRegNumber(const XStringA& path, const XStringA& valueName, std::uint32_t& output)
{
    output = 0;
    return 0;
}
