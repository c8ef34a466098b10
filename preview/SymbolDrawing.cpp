/*
 * Turns an encoded symbol's module matrix into dots on the label. Each symbol is first laid out
 * upright in a raster of its own and then handed to the item frame, which places it at the
 * command's position and rotation. Row drawing packs one line of bits and repeats it down the
 * row's height; two-width drawing first reduces the matrix to runs of equal modules. Readable text
 * needs the bars' size, so callers draw the bars before it. The placeholder draws straight through
 * the frame and uses no symbol.
 */
#include "SymbolDrawing.h"

#include <algorithm>

#include "BitmapFont.h"
#include "DeviceFonts.h"
#include "PaintTarget.h"

namespace {

// The runs of equal modules in the first row: their lengths, starting with a bar.
std::vector<int> Runs(const CZintSymbol& symbol)
{
    // Only lengths are kept, not colours, since bars and spaces alternate: modules 1,1,0,1 give 2,
    // 1, 1.
    std::vector<int> runs;
    const int nWidth = symbol.GetWidth();
    for (int i = 0; i < nWidth;) {
        const bool bSet = symbol.IsSet(0, i);
        int n = 0;
        while (i < nWidth && symbol.IsSet(0, i) == bSet) ++i, ++n;
        runs.push_back(n);
    }
    return runs;
}

int Narrowest(const std::vector<int>& runs)
{
    // An empty list has no smallest element to dereference, so 1 stands in for it.
    return runs.empty() ? 1 : *std::min_element(runs.begin(), runs.end());
}

}  // namespace

void DrawModuleRows(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nModule,
                    const std::vector<int>& rowHeights, int& nWidth, int& nHeight)
{
    nWidth = symbol.GetWidth() * nModule;
    nHeight = 0;
    // Rows without a height, or heights without a row, are ignored.
    const int nRows = std::min(symbol.GetRows(), static_cast<int>(rowHeights.size()));
    for (int r = 0; r < nRows; ++r) nHeight += rowHeights[static_cast<std::size_t>(r)];
    // The symbol is laid out upright in a picture of its own, a row of modules at a time, then placed.
    CMonoRaster picture;
    // The product is formed in 64 bits and checked before allocating; width and height are already
    // set for the caller even if nothing is drawn.
    if (static_cast<long long>(nWidth) * nHeight > PaintTarget::kMaxItemDots ||
        !picture.Allocate(nWidth, nHeight)) {
        target.problems.Add(target.nLine, "the symbol is too large to draw; not drawn");
        return;
    }
    std::vector<unsigned char> bits(static_cast<std::size_t>(picture.GetStride()));
    int v = 0;
    for (int r = 0; r < nRows; ++r) {
        std::fill(bits.begin(), bits.end(), 0);
        for (int c = 0; c < symbol.GetWidth(); ++c) {
            // Leftmost dot is the high bit: module 3 at 3 dots covers dots 9 to 11, bits 0x40,
            // 0x20 and 0x10 of byte 1.
            if (!symbol.IsSet(r, c)) continue;
            for (int x = c * nModule; x < (c + 1) * nModule; ++x)
                bits[static_cast<std::size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        for (int k = 0; k < rowHeights[static_cast<std::size_t>(r)]; ++k)
            picture.OrBits(0, v + k, bits.data(), nWidth);
        v += rowHeights[static_cast<std::size_t>(r)];
    }
    frame.Draw(target.label, picture, 0, 0, false);
}

// Any run longer than the shortest counts as wide, whatever its length: runs 1, 1, 3 with narrow 2
// and wide 5 give 2 + 2 + 5 = 9 dots.
int MeasureTwoWidthRow(const CZintSymbol& symbol, int nNarrow, int nWide)
{
    const std::vector<int> runs = Runs(symbol);
    const int nMin = Narrowest(runs);
    int nWidth = 0;
    for (const int n : runs) nWidth += n > nMin ? nWide : nNarrow;
    return nWidth;
}

int DrawTwoWidthRow(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nNarrow,
                    int nWide, int nHeight)
{
    const std::vector<int> runs = Runs(symbol);
    const int nMin = Narrowest(runs);
    const int nWidth = MeasureTwoWidthRow(symbol, nNarrow, nWide);
    CMonoRaster picture;
    if (static_cast<long long>(nWidth) * nHeight > PaintTarget::kMaxItemDots ||
        !picture.Allocate(nWidth, nHeight)) {
        target.problems.Add(target.nLine, "the bar code is too large to draw; not drawn");
        // The width still goes back, as the callers use it for the text and the fit check.
        return nWidth;
    }
    std::vector<unsigned char> bits(static_cast<std::size_t>(picture.GetStride()));
    int x = 0;
    // Flips after each run, spaces included, so it must stay in step with the order of the runs.
    bool bBar = true;
    for (const int n : runs) {
        const int nDots = n > nMin ? nWide : nNarrow;
        for (int k = 0; bBar && k < nDots; ++k)
            bits[static_cast<std::size_t>((x + k) >> 3)] |= static_cast<unsigned char>(0x80 >> ((x + k) & 7));
        x += nDots;
        bBar = !bBar;
    }
    for (int y = 0; y < nHeight; ++y) picture.OrBits(0, y, bits.data(), nWidth);
    frame.Draw(target.label, picture, 0, 0, false);
    return nWidth;
}

void DrawReadableText(PaintTarget& target, const CItemFrame& frame, std::string_view text, int nWidth,
                      int nBarsHeight, int nPlace)
{
    if (nPlace <= 0 || nPlace > 8 || text.empty()) return;
    DeviceFontCell cell{};
    // Places 5-8 repeat fonts 0-3 above the bars: place 6 gives (6 - 1) % 4 = font 1.
    FindDeviceFont(std::string(1, static_cast<char>('0' + (nPlace - 1) % 4)), cell);
    CMonoRaster picture;
    if (!DrawBitmapText(text, target.Scaled(cell.nWidth), target.Scaled(cell.nHeight), 0, false,
                        PaintTarget::kMaxItemDots, picture))
        return;
    const int nGap = target.Scaled(3);
    // Negative when the text is wider than the bars, so it overhangs both sides evenly.
    const std::int64_t u = (static_cast<std::int64_t>(nWidth) - picture.GetWidth()) / 2;
    const std::int64_t v = nPlace <= 4 ? nBarsHeight + nGap : -nGap - picture.GetHeight();
    frame.Draw(target.label, picture, u, v, false);
}

void DrawPlaceholder(PaintTarget& target, const CItemFrame& frame, int nWidth, int nHeight,
                     std::string_view name)
{
    nWidth = std::max(nWidth, 16);
    nHeight = std::max(nHeight, 16);
    const int t = 2;
    frame.Fill(target.label, 0, 0, nWidth, t);
    frame.Fill(target.label, 0, nHeight - t, nWidth, nHeight);
    frame.Fill(target.label, 0, 0, t, nHeight);
    frame.Fill(target.label, nWidth - t, 0, nWidth, nHeight);
    // Hatching: every eighth diagonal, dot by dot inside the box.
    for (int v = t; v < nHeight - t; ++v) {
        // The start moves one dot left per row, keeping u + v constant along a diagonal: row 2
        // starts at 8, row 3 at 7.
        for (int u = t + (8 - (v % 8)) % 8; u < nWidth - t; u += 8)
            frame.Fill(target.label, u, v, u + 1, v + 1);
    }
    // The name in a white band across the middle, in the largest font cell that fits.
    for (int nCell = 3; nCell >= 0; --nCell) {
        DeviceFontCell cell{};
        FindDeviceFont(std::string(1, static_cast<char>('0' + nCell)), cell);
        CMonoRaster text;
        if (!DrawBitmapText(name, cell.nWidth, cell.nHeight, 0, false, PaintTarget::kMaxItemDots, text))
            return;
        // Four dots are kept free on each side, so the band, three dots larger than the text,
        // stays within the box. If not even font 0 fits, the box remains without a name.
        if (text.GetWidth() + 8 > nWidth || text.GetHeight() + 8 > nHeight) continue;
        const int u = (nWidth - text.GetWidth()) / 2, v = (nHeight - text.GetHeight()) / 2;
        frame.Fill(target.label, u - 3, v - 3, u + text.GetWidth() + 3, v + text.GetHeight() + 3,
                   CMonoRaster::Ink::kWhite);
        frame.Draw(target.label, text, u, v, false);
        return;
    }
}
