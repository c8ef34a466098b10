// The preview's own device-font glyphs: one 5 x 7 dot shape per printable ASCII character in a cell of
// 6 x 8 (a column and a row of space), stretched to any cell size. Characters outside printable ASCII
// are drawn as a hollow box. Constant data and pure functions; any thread.
#pragma once

#include <string_view>

#include "CMonoRaster.h"

// The size of the glyph design, space included.
inline constexpr int kGlyphDesignWidth = 6;
inline constexpr int kGlyphDesignHeight = 8;

// Draws the text into a new picture: each character in a cell of nCellWidth x nCellHeight dots, cells
// nGap dots apart; bBold thickens every stroke by one dot to the right. False when the picture would be
// empty or too large (more than nMaxDots dots).
bool DrawBitmapText(std::string_view text, int nCellWidth, int nCellHeight, int nGap, bool bBold,
                    long long nMaxDots, CMonoRaster& out);
