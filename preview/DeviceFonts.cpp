/*
 * Finds a font's cell by using the first character of its name as an index into one of two tables
 * of ten.
 */
#include "DeviceFonts.h"

namespace {

// clang-format off
constexpr DeviceFontCell kDigitFonts[10] = {
    {9, 15}, {12, 20}, {16, 25}, {19, 30}, {24, 38}, {32, 50}, {14, 19}, {14, 19}, {21, 27}, {12, 24},
};
constexpr DeviceFontCell kAsianFonts[10] = {
    {16, 16}, {24, 24}, {20, 20}, {26, 26}, {20, 20}, {24, 24}, {16, 16}, {24, 24}, {16, 16}, {24, 24},
};
// clang-format on

}  // namespace

bool FindDeviceFont(std::string_view font, DeviceFontCell& cell)
{
    if (font.empty()) return false;
    const char c = font.front();
    if (c >= '0' && c <= '9') {
        cell = kDigitFonts[c - '0'];
        return true;
    }
    if (c >= 'a' && c <= 'j') {
        // "c" is entry 2, a cell of 20 by 20 dots.
        cell = kAsianFonts[c - 'a'];
        return true;
    }
    // The cell is left untouched here, so the caller must have its own to fall back on.
    return false;
}
