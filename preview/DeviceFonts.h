// The device fonts' cells: the dots one character takes, space included, at 203 dpi. The digits are the
// Latin fonts, "a" to "j" the Asian fonts; the capital letters name fonts loaded into a printer, which
// the preview does not have. Constant data; any thread.
#pragma once

#include <string_view>

struct DeviceFontCell
{
    int nWidth;
    int nHeight;
};

// The cell of the font the text names (its first character decides, as the driver checks it); false
// for a font loaded into the printer, whose cell the preview does not know.
bool FindDeviceFont(std::string_view font, DeviceFontCell& cell);
// The cell drawn for a font the preview does not know.
inline constexpr DeviceFontCell kStandInCell = {19, 30};
