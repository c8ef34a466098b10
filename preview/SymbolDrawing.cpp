#include "SymbolDrawing.h"

#include <algorithm>

#include "BitmapFont.h"
#include "DeviceFonts.h"
#include "PaintTarget.h"

namespace {

// The runs of equal modules in the first row: their lengths, starting with a bar.
std::vector<int> Runs(const CZintSymbol& symbol)
{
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
    return runs.empty() ? 1 : *std::min_element(runs.begin(), runs.end());
}

}  // namespace

void DrawModuleRows(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nModule,
                    const std::vector<int>& rowHeights, int& nWidth, int& nHeight)
{
    nWidth = symbol.GetWidth() * nModule;
    int v = 0;
    for (int r = 0; r < symbol.GetRows() && r < static_cast<int>(rowHeights.size()); ++r) {
        // Each run of dark modules is one box.
        for (int c = 0; c < symbol.GetWidth();) {
            if (!symbol.IsSet(r, c)) {
                ++c;
                continue;
            }
            const int nStart = c;
            while (c < symbol.GetWidth() && symbol.IsSet(r, c)) ++c;
            frame.Fill(target.label, static_cast<std::int64_t>(nStart) * nModule, v,
                       static_cast<std::int64_t>(c) * nModule, v + rowHeights[static_cast<std::size_t>(r)]);
        }
        v += rowHeights[static_cast<std::size_t>(r)];
    }
    nHeight = v;
}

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
    std::int64_t u = 0;
    bool bBar = true;
    for (const int n : runs) {
        const int nDots = n > nMin ? nWide : nNarrow;
        if (bBar) frame.Fill(target.label, u, 0, u + nDots, nHeight);
        u += nDots;
        bBar = !bBar;
    }
    return static_cast<int>(u);
}

void DrawReadableText(PaintTarget& target, const CItemFrame& frame, std::string_view text, int nWidth,
                      int nBarsHeight, int nPlace)
{
    if (nPlace <= 0 || nPlace > 8 || text.empty()) return;
    DeviceFontCell cell{};
    FindDeviceFont(std::string(1, static_cast<char>('0' + (nPlace - 1) % 4)), cell);
    CMonoRaster picture;
    if (!DrawBitmapText(text, target.Scaled(cell.nWidth), target.Scaled(cell.nHeight), 0, false,
                        PaintTarget::kMaxItemDots, picture))
        return;
    const int nGap = target.Scaled(3);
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
        if (text.GetWidth() + 8 > nWidth || text.GetHeight() + 8 > nHeight) continue;
        const int u = (nWidth - text.GetWidth()) / 2, v = (nHeight - text.GetHeight()) / 2;
        frame.Fill(target.label, u - 3, v - 3, u + text.GetWidth() + 3, v + text.GetHeight() + 3,
                   CMonoRaster::Ink::kWhite);
        frame.Draw(target.label, text, u, v, false);
        return;
    }
}
