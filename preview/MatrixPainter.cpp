// Two-dimensional symbols (B2).
#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "PaintTarget.h"
#include "SymbolDrawing.h"
#include "SymbolPainter.h"

namespace {

// The MicroPDF417 sizes by number: the first six have one column, the next seven two, then ten of three
// and eleven of four.
int MicroPdfColumns(int nSize)
{
    return nSize < 6 ? 1 : nSize < 13 ? 2 : nSize < 23 ? 3 : 4;
}

void Report(PaintTarget& target, const char* pszName, const CZintSymbol& symbol)
{
    target.problems.Add(target.nLine, "%s: %s; not drawn", pszName, symbol.GetError().c_str());
}

// Draws a stacked or matrix symbol with square modules or with rows of a given height.
void DrawRows(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int nModule,
              int nRowHeight, const char* pszName)
{
    const std::vector<int> heights(static_cast<std::size_t>(symbol.GetRows()), nRowHeight);
    int nWidth = 0, nHeight = 0;
    DrawModuleRows(target, frame, symbol, nModule, heights, nWidth, nHeight);
    target.CheckFits(frame, 0, 0, nWidth, nHeight, pszName);
}

// MaxiCode's hexagons come from the library's own raster, scaled so that the symbol is 1.11 inches wide.
void DrawMaxiCode(PaintTarget& target, const CItemFrame& frame, CZintSymbol& symbol)
{
    // At scale 1 the library's MaxiCode raster is about 300 pixels wide (hence the estimate); one
    // measurement at that scale gives the exact factor.
    if (!symbol.MakeRaster(1.0f)) return Report(target, "MaxiCode", symbol);
    const double fWanted = 1.11 * target.nDpi;
    const float fScale = static_cast<float>(fWanted / std::max(1, symbol.GetRasterWidth()));
    if (!symbol.MakeRaster(fScale)) return Report(target, "MaxiCode", symbol);
    CMonoRaster picture;
    if (!picture.Allocate(symbol.GetRasterWidth(), symbol.GetRasterHeight())) return;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            if (symbol.IsRasterDark(x, y)) picture.Set(x, y);
        }
    }
    frame.Draw(target.label, picture, 0, 0, false);
    target.CheckFits(frame, 0, 0, picture.GetWidth(), picture.GetHeight(), "MaxiCode");
}

}  // namespace

void Paint2DSymbol(PaintTarget& target, const CommandFields& fields)
{
    int xy[2] = {};
    if (!target.Numbers(fields, 0, 2, xy)) return;
    const std::string_view kind = fields.values.size() > 2 ? fields.values[2] : std::string_view();
    if (!fields.bClosed) target.problems.Add(target.nLine, "the data has no closing quote");
    CZintSymbol symbol;
    zint_symbol& settings = symbol.Settings();
    int v[9] = {};

    if (kind == "P") {
        // PDF417: rows, columns, error correction, compaction, truncated, -, module, row height, rotation.
        if (!target.Numbers(fields, 3, 9, v)) return;
        settings.symbology = v[4] == 1 ? BARCODE_PDF417COMP : BARCODE_PDF417;
        settings.option_1 = target.InRange(v[2], 0, 8, 0, "error correction level");
        settings.option_2 = target.InRange(v[1], 1, 30, 5, "columns");
        if (!symbol.Encode(fields.data)) return Report(target, "PDF417", symbol);
        if (symbol.GetRows() > v[0])
            target.problems.Add(target.nLine, "PDF417 needs %d rows, more than the %d asked for",
                                symbol.GetRows(), v[0]);
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[8], 0, 3, 0, "rotation"));
        DrawRows(target, frame, symbol, target.InRange(v[6], 1, 20, std::clamp(v[6], 1, 20), "module width"),
                 target.InRange(v[7], 1, 200, std::clamp(v[7], 1, 200), "row height"), "PDF417");
    } else if (kind == "Q") {
        // QR Code: model, level letter, module size (0: 4), rotation.
        if (!target.Numbers(fields, 3, 1, v) || fields.values.size() < 7 ||
            !ReadNumber(fields.values[5], v[1]) || !ReadNumber(fields.values[6], v[2])) {
            target.problems.Add(target.nLine, "the QR Code's fields are malformed; not drawn");
            return;
        }
        const std::string_view level = fields.values[4];
        settings.symbology = BARCODE_QRCODE;
        settings.option_1 = level == "M" ? 2 : level == "Q" ? 3 : level == "H" ? 4 : 1;
        const int nModule = target.Scaled(v[1] <= 0 ? 4 : std::min(v[1], 40));
        if (!symbol.Encode(fields.data)) return Report(target, "QR Code", symbol);
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[2], 0, 3, 0, "rotation"));
        if (v[0] == 1) {
            // Model 1 has no encoder in the library: a stand-in of the model 2 symbol's size.
            target.problems.Add(target.nLine, "QR Code model 1 is drawn as a placeholder");
            const int nSide = symbol.GetWidth() * nModule;
            DrawPlaceholder(target, frame, nSide, nSide, "QR Code Model 1");
            target.CheckFits(frame, 0, 0, nSide, nSide, "QR Code");
            return;
        }
        DrawRows(target, frame, symbol, nModule, nModule, "QR Code");
    } else if (kind == "D") {
        // Data Matrix: module size 1-4 (in steps of two dots), reverse letter, rotation.
        if (!target.Numbers(fields, 3, 1, v) || fields.values.size() < 6 ||
            !ReadNumber(fields.values[5], v[1])) {
            target.problems.Add(target.nLine, "the Data Matrix fields are malformed; not drawn");
            return;
        }
        settings.symbology = BARCODE_DATAMATRIX;
        settings.option_3 = DM_SQUARE;
        if (!symbol.Encode(fields.data)) return Report(target, "Data Matrix", symbol);
        const int nModule = target.Scaled(2 * target.InRange(v[0], 1, 4, 4, "module size"));
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[1], 0, 3, 0, "rotation"));
        DrawRows(target, frame, symbol, nModule, nModule, "Data Matrix");
    } else if (kind == "M") {
        // MaxiCode: mode 0-4 is the symbol's mode 2-6; modes 0 and 1 take a 15-character primary message
        // (postal code, country, class) ahead of the rest.
        if (!target.Numbers(fields, 3, 1, v)) return;
        const int nMode = target.InRange(v[0], 0, 4, 2, "MaxiCode mode") + 2;
        settings.symbology = BARCODE_MAXICODE;
        settings.option_1 = nMode;
        std::string_view data = fields.data;
        if (nMode <= 3) {
            const std::string_view primary = data.substr(0, 15);
            std::snprintf(settings.primary, sizeof(settings.primary), "%.*s",
                          static_cast<int>(primary.size()), primary.data());
            data = data.substr(primary.size());
        }
        if (!symbol.Encode(data)) return Report(target, "MaxiCode", symbol);
        DrawMaxiCode(target, target.Frame(xy[0], xy[1], 0), symbol);
    } else if (kind == "A") {
        // Aztec: module, -, size (0 automatic, 1-99 error correction percent, 101-104 compact layers,
        // 201-232 full-range layers, 300 rune), menu, symbols appended, index, rotation.
        if (!target.Numbers(fields, 3, 7, v)) return;
        const int nSize = v[2];
        settings.symbology = nSize == 300 ? BARCODE_AZRUNE : BARCODE_AZTEC;
        if (nSize >= 1 && nSize <= 99)
            settings.option_1 = nSize <= 10 ? 1 : nSize <= 23 ? 2 : nSize <= 36 ? 3 : 4;
        if (nSize >= 101 && nSize <= 104) settings.option_2 = nSize - 100;
        if (nSize >= 201 && nSize <= 232) settings.option_2 = nSize - 200 + 4;
        if (v[3] != 0) settings.output_options |= READER_INIT;
        if (v[4] >= 2 && v[5] < v[4]) {
            settings.structapp.count = v[4];
            settings.structapp.index = v[5] + 1;
        }
        if (!symbol.Encode(fields.data)) return Report(target, "Aztec", symbol);
        const int nModule = target.InRange(v[0], 1, 20, std::clamp(v[0], 1, 20), "module size");
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[6], 0, 3, 0, "rotation"));
        DrawRows(target, frame, symbol, nModule, nModule, "Aztec");
    } else if (kind == "F" || kind == "B") {
        // Code 49: module, row height, -, start mode, -, rotation. MicroPDF417: module, row height, size
        // 0-33, rotation.
        const bool bCode49 = kind == "F";
        if (!target.Numbers(fields, 3, bCode49 ? 6 : 4, v)) return;
        settings.symbology = bCode49 ? BARCODE_CODE49 : BARCODE_MICROPDF417;
        if (!bCode49) settings.option_2 = MicroPdfColumns(target.InRange(v[2], 0, 33, 0, "MicroPDF417 size"));
        const char* pszName = bCode49 ? "Code 49" : "MicroPDF417";
        if (!symbol.Encode(fields.data)) return Report(target, pszName, symbol);
        const CItemFrame frame =
            target.Frame(xy[0], xy[1], target.InRange(bCode49 ? v[5] : v[3], 0, 3, 0, "rotation"));
        DrawRows(target, frame, symbol, target.InRange(v[0], 1, 20, std::clamp(v[0], 1, 20), "module width"),
                 target.InRange(v[1], 1, 200, std::clamp(v[1], 1, 200), "row height"), pszName);
    } else if (kind == "C") {
        // Codablock: module, row height, -, check, characters per row, mode A/E/F, rows, 0.
        if (!target.Numbers(fields, 3, 5, v) || fields.values.size() < 10 ||
            !ReadNumber(fields.values[9], v[5])) {
            target.problems.Add(target.nLine, "the Codablock fields are malformed; not drawn");
            return;
        }
        const std::string_view mode = fields.values[8];
        const int nModule = target.InRange(v[0], 1, 20, std::clamp(v[0], 1, 20), "module width");
        const int nRowHeight = target.InRange(v[1], 1, 200, std::clamp(v[1], 1, 200), "row height");
        const CItemFrame frame = target.Frame(xy[0], xy[1], 0);
        if (mode != "F") {
            // Codablock A and E have no encoder in the library: a stand-in of the rows and columns asked.
            const std::string name = "Codablock " + std::string(mode.substr(0, 1));
            target.problems.Add(target.nLine, "%s is drawn as a placeholder", name.c_str());
            const int nWidth = (std::clamp(v[4], 2, 62) + 5) * 11 * nModule;
            const int nHeight = std::clamp(v[5], 1, 44) * nRowHeight;
            DrawPlaceholder(target, frame, nWidth, nHeight, name);
            target.CheckFits(frame, 0, 0, nWidth, nHeight, name.c_str());
            return;
        }
        settings.symbology = BARCODE_CODABLOCKF;
        if (v[4] >= 9) settings.option_2 = std::min(v[4], 62) + 5;
        if (!symbol.Encode(fields.data)) return Report(target, "Codablock F", symbol);
        DrawRows(target, frame, symbol, nModule, nRowHeight, "Codablock F");
    } else {
        target.problems.Add(target.nLine, "symbol kind \"%.8s\" is not P, Q, D, M, A, F, C or B; not drawn",
                            std::string(kind).c_str());
    }
}
