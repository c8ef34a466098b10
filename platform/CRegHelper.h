// Reads of system registry values. This system has no registry, so every value is missing: types are
// 0, texts empty and numbers 0. Safe from any thread.
#pragma once

#include <cstdint>

#include "XStringA.h"

class CRegHelper
{
public:
    static constexpr int kTypeMissing = 0;

    // The value's type number; kTypeMissing here.
    static int GetValueType(const XStringA& path, const XStringA& valueName, bool view32);
    // Reads the value into text and number; false (text empty, number 0) here.
    static bool GetValue(const XStringA& path, const XStringA& valueName, XStringA& text,
                         std::uint64_t& number, bool view32);
    // The value when it is a text or a list of texts; empty here.
    static XStringA GetRegString(const XStringA& path, const XStringA& valueName);
    // The 32-bit number, also stored in output; 0 here.
    static std::uint32_t GetRegNumber(const XStringA& path, const XStringA& valueName, std::uint32_t& output);
};
