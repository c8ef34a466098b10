// Drawing an encoded symbol at the label's own sizes: rows of modules at a module width and row
// heights in dots, two-width bar codes with their narrow and wide elements, readable text under or over
// the bars, and the hatched box that stands in for a symbol the library cannot make. Free functions;
// one thread.
#pragma once

#include <string_view>
#include <vector>

#include "CItemFrame.h"
#include "CZintSymbol.h"

struct PaintTarget;

// Draws every row of modules, each module nModule dots wide and its row's height in dots; the symbol's
// width and height in dots come back through the last two.
void DrawModuleRows(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nModule,
                    const std::vector<int>& rowHeights, int& nWidth, int& nHeight);
// Draws the first row of a bar code of two element widths: runs of the narrowest length nNarrow dots,
// longer runs nWide dots, nHeight dots high. Returns the width in dots.
int DrawTwoWidthRow(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nNarrow,
                    int nWide, int nHeight);
// The width in dots DrawTwoWidthRow would draw.
int MeasureTwoWidthRow(const CZintSymbol& symbol, int nNarrow, int nWide);
// Readable text centred over a symbol nWidth dots wide: nPlace 1-4 below the bars (nBarsHeight dots
// high) in device font 0-3, 5-8 above them; 0 none.
void DrawReadableText(PaintTarget& target, const CItemFrame& frame, std::string_view text, int nWidth,
                      int nBarsHeight, int nPlace);
// The stand-in: a hatched box of the symbol's size with its name.
void DrawPlaceholder(PaintTarget& target, const CItemFrame& frame, int nWidth, int nHeight,
                     std::string_view name);
