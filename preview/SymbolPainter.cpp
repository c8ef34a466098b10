// One-dimensional bar codes and the B3 forms.
#include "SymbolPainter.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "LinearSymbologies.h"
#include "PaintTarget.h"
#include "SymbolDrawing.h"

namespace {

using LinearSymbologies::Type;

// Ties a bar code type number to the symbology the library encodes it with and to the way its bars
// are sized.
struct LinearType
{
    Type eType;
    int nSymbology;
    // True where elements are drawn as narrow or wide dots from the command; false where every
    // module gets the narrow width and the wide one is not used.
    bool bTwoWidths;
};

// The library's symbology for each type number of the shared table, in its order.
// clang-format off
constexpr LinearType kLinear[] = {
    {Type::kCode39, BARCODE_CODE39, true},          {Type::kCode128, BARCODE_CODE128, false},
    {Type::kInterleaved2of5, BARCODE_C25INTER, true}, {Type::kCodabar, BARCODE_CODABAR, true},
    {Type::kCode93, BARCODE_CODE93, false},         {Type::kUpcA, BARCODE_UPCA, false},
    {Type::kUpcE, BARCODE_UPCE, false},             {Type::kEan13, BARCODE_EANX, false},
    {Type::kEan8, BARCODE_EANX, false},             {Type::kGs1_128, BARCODE_GS1_128, false},
    {Type::kCode11, BARCODE_CODE11, true},          {Type::kPlanet, BARCODE_PLANET, false},
    {Type::kIndustrial2of5, BARCODE_C25IND, true},  {Type::kStandard2of5, BARCODE_C25STANDARD, true},
    {Type::kLogmars, BARCODE_LOGMARS, true},        {Type::kUpcEanAddOn, BARCODE_EANX, false},
    {Type::kPostnet, BARCODE_POSTNET, false},
};
// clang-format on

constexpr bool InTableOrder()
{
    // Checked at compile time: a type added to the shared name table without a row here stops the
    // build.
    if (std::size(kLinear) != LinearSymbologies::kNames.size()) return false;
    for (std::size_t i = 0; i < std::size(kLinear); ++i) {
        if (static_cast<std::size_t>(kLinear[i].eType) != i) return false;
    }
    return true;
}
// Paint1DBarcode indexes kLinear directly with the type number from the command, so a row out of
// place would draw a different symbology.
static_assert(InTableOrder(), "one row per type number, in the shared table's order");

// These two take their bar sizes from the resolution alone and are drawn by DrawPostal.
bool IsPostal(Type eType)
{
    return eType == Type::kPlanet || eType == Type::kPostnet;
}

bool AllDigits(std::string_view data)
{
    // The empty case is tested apart because all_of is true for an empty range.
    return !data.empty() &&
           std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// GS1 data is written with its application identifiers in brackets or in parentheses.
void UseGs1(CZintSymbol& symbol, std::string_view data)
{
    // The library expects brackets by default; one "(" anywhere in the data switches it to
    // parentheses, as in "(01)" instead of "[01]".
    symbol.Settings().input_mode = GS1_MODE | (data.find('(') != std::string_view::npos ? GS1PARENS_MODE : 0);
}

// The symbology of the EAN and UPC types: a full-length number carries its own check digit.
int EanSymbology(Type eType, std::string_view data)
{
    const std::size_t nFull = eType == Type::kUpcA    ? 12
                              : eType == Type::kUpcE  ? 8
                              : eType == Type::kEan13 ? 13
                                                      : 8;
    // 13 digits for EAN-13 select the form that verifies the last digit, while 12 select the one
    // that computes it. Data with other characters goes to the computing form too.
    const bool bChecked = AllDigits(data) && data.size() == nFull;
    if (eType == Type::kUpcA) return bChecked ? BARCODE_UPCA_CHK : BARCODE_UPCA;
    if (eType == Type::kUpcE) return bChecked ? BARCODE_UPCE_CHK : BARCODE_UPCE;
    return bChecked ? BARCODE_EANX_CHK : BARCODE_EANX;
}

// Relies on the four types being numbered without a gap, 5 to 8. The add-on is number 15 and keeps
// the symbology of its table row.
bool IsEanOrUpc(Type eType)
{
    return eType >= Type::kUpcA && eType <= Type::kEan8;
}

void ReportEncodeFailure(PaintTarget& target, const char* pszName, const CZintSymbol& symbol)
{
    // Must follow a failed Encode on the same symbol, whose error text it reports.
    target.problems.Add(target.nLine, "%s: %s; not drawn", pszName, symbol.GetError().c_str());
}

// Postal codes of bars of two or three heights: bars 0.02 inch wide, 22 to the inch, the full height
// 0.145 inch for the four-state code and 0.125 inch for POSTNET and Planet, whatever the command's sizes.
void DrawPostal(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol, int& nWidth,
                int& nHeight)
{
    const int nRows = symbol.GetRows();
    // Three rows or more mean the four-state code. At 203 dpi that is 29 dots, against 25 for the
    // two-height codes.
    nHeight = static_cast<int>(std::lround(target.nDpi * (nRows >= 3 ? 0.145 : 0.125)));
    const int nBar = std::max(1, static_cast<int>(std::lround(target.nDpi * 0.02)));
    // Row r lies between edges r and r + 1. Sharing the rounded edge leaves no gap or overlap
    // between rows: heights 3, 2, 3 over 29 dots give edges 0, 11, 18, 29.
    std::vector<int> edges(static_cast<std::size_t>(nRows) + 1, 0);
    float fTotal = 0;
    for (int r = 0; r < nRows; ++r) fTotal += std::max(symbol.GetRowHeight(r), 0.0f);
    float fAt = 0;
    for (int r = 0; r < nRows; ++r) {
        fAt += std::max(symbol.GetRowHeight(r), 0.0f);
        // Without usable heights from the library the rows share the height equally, which also
        // avoids dividing by zero.
        edges[static_cast<std::size_t>(r) + 1] =
            fTotal > 0 ? static_cast<int>(std::lround(nHeight * fAt / fTotal)) : nHeight * (r + 1) / nRows;
    }
    // Bars sit on every other module.
    for (int c = 0; c < symbol.GetWidth(); c += 2) {
        // Each position is rounded from the start of the symbol, so rounding does not add up: at
        // 203 dpi the pitch is 9.23 dots and bars start at 0, 9, 18 and 28.
        const std::int64_t u = std::lround(c / 2 * (target.nDpi / 22.0));
        for (int r = 0; r < nRows; ++r) {
            if (symbol.IsSet(r, c))
                frame.Fill(target.label, u, edges[static_cast<std::size_t>(r)], u + nBar,
                           edges[static_cast<std::size_t>(r) + 1]);
        }
    }
    // The start of the last bar plus its thickness: 129 modules at 203 dpi put bar 64 at 591, and
    // 4 dots more make 595.
    nWidth = static_cast<int>(std::lround((symbol.GetWidth() - 1) / 2 * (target.nDpi / 22.0))) + nBar;
}

// A linear symbol of one row (two widths or module widths) or, for composites and stacked forms, of
// several rows whose heights the library gives in modules; the last row without a height takes the rest.
void DrawLinearSymbol(PaintTarget& target, const CItemFrame& frame, const CZintSymbol& symbol,
                      bool bTwoWidths, int nNarrow, int nWide, int nHeight, int& nWidth)
{
    // Only a single row can be redrawn from runs; with more rows the narrow width serves as the
    // module width for all of them.
    if (bTwoWidths && symbol.GetRows() == 1) {
        nWidth = DrawTwoWidthRow(target, frame, symbol, nNarrow, nWide, nHeight);
        return;
    }
    std::vector<int> heights;
    int nFixed = 0, nFree = 0;
    for (int r = 0; r < symbol.GetRows(); ++r) {
        // A single row is entered as 0 whatever the library reports, so that it receives the whole
        // height the command asked for.
        const int h =
            symbol.GetRows() == 1 ? 0 : static_cast<int>(std::lround(symbol.GetRowHeight(r) * nNarrow));
        heights.push_back(h);
        nFixed += h;
        nFree += h == 0 ? 1 : 0;
    }
    for (int& h : heights) {
        // Rows without a height share what the fixed rows leave: 100 dots with 30 fixed and one
        // free row give it 70. At least one dot is kept when the fixed rows already use up the
        // height.
        if (h == 0) h = std::max(1, (nHeight - nFixed) / std::max(nFree, 1));
    }
    int nDrawnHeight = 0;
    DrawModuleRows(target, frame, symbol, nNarrow, heights, nWidth, nDrawnHeight);
}

}  // namespace

// Reads and limits the numbers, encodes the data, then draws bars and text and checks the fit.
// Values out of range are reported and replaced, while an unknown type, bad add-on data or a
// failed encoding ends the command before anything is drawn.
void Paint1DBarcode(PaintTarget& target, const CommandFields& fields)
{
    int n[8] = {};
    if (!target.Numbers(fields, 0, 8, n)) return;
    // The fallback -1 marks an unknown type, since no other symbology would be a sensible
    // replacement.
    const int nType =
        target.InRange(n[2], LinearSymbologies::kFirst, LinearSymbologies::kLast, -1, "bar code type");
    if (nType < 0) return;
    const LinearType& linear = kLinear[nType];
    const std::string name(LinearSymbologies::kNames[static_cast<std::size_t>(nType)]);
    const char* pszName = name.c_str();
    const int nNarrow = target.InRange(n[3], 1, 50, std::clamp(n[3], 1, 50), "narrow element width");
    int nWide = n[4];
    if (linear.bTwoWidths && nWide <= nNarrow) {
        target.problems.Add(target.nLine, "wide element width %d is not wider than the narrow %d; %d used",
                            nWide, nNarrow, nNarrow * 5 / 2);
        // Two and a half times the narrow width, rounded down: narrow 3 gives 7. The widest narrow
        // element, 50, gives 125, exactly the limit applied next.
        nWide = nNarrow * 5 / 2;
    }
    nWide = std::min(nWide, 125);
    const int nHeight = target.InRange(n[5], 1, 10000, std::clamp(n[5], 1, 10000), "bar height");
    const int nRotation = target.InRange(n[6], 0, 3, 0, "rotation");
    const int nText = target.InRange(n[7], 0, 8, 0, "readable text");
    if (!fields.bClosed) target.problems.Add(target.nLine, "the data has no closing quote");
    // The add-on alone is the 2- or 5-digit symbol printed beside a UPC or EAN code; given more digits
    // the library would make a whole EAN code of them.
    if (linear.eType == Type::kUpcEanAddOn &&
        (!AllDigits(fields.data) || (fields.data.size() != 2 && fields.data.size() != 5))) {
        target.problems.Add(target.nLine, "%s takes 2 or 5 digits; not drawn", pszName);
        return;
    }

    CZintSymbol symbol;
    // The symbology and GS1 mode must be set before Encode, which works from these settings.
    symbol.Settings().symbology =
        IsEanOrUpc(linear.eType) ? EanSymbology(linear.eType, fields.data) : linear.nSymbology;
    if (linear.eType == Type::kGs1_128) UseGs1(symbol, fields.data);
    if (!symbol.Encode(fields.data)) return ReportEncodeFailure(target, pszName, symbol);

    const CItemFrame frame = target.Frame(n[0], n[1], nRotation);
    // The drawn height starts as the command's and is replaced only for postal codes, so text and
    // fit check follow the bars really drawn.
    int nWidth = 0, nDrawnHeight = nHeight;
    if (IsPostal(linear.eType)) {
        DrawPostal(target, frame, symbol, nWidth, nDrawnHeight);
    } else {
        DrawLinearSymbol(target, frame, symbol, linear.bTwoWidths, nNarrow, nWide, nHeight, nWidth);
    }
    // Uses the library's text rather than the command's data, and comes after the bars because it
    // is centred on their width.
    DrawReadableText(target, frame, symbol.GetText(), nWidth, nDrawnHeight, nText);
    target.CheckFits(frame, 0, 0, nWidth, nDrawnHeight, pszName);
}

// The kind letter decides how the fields after it are read, so each branch reads its own numbers
// into v and returns. Only an unknown letter reaches the report at the end.
void PaintPostalSymbol(PaintTarget& target, const CommandFields& fields)
{
    int xy[2] = {};
    if (!target.Numbers(fields, 0, 2, xy)) return;
    const std::string_view kind = fields.values.size() > 2 ? fields.values[2] : std::string_view();
    if (!fields.bClosed) target.problems.Add(target.nLine, "the data has no closing quote");
    CZintSymbol symbol;
    zint_symbol& settings = symbol.Settings();
    // Sized for the longest form, MSI with seven numbers.
    int v[7] = {};

    if (kind == "I") {
        // Intelligent Mail: rotation, readable text flag.
        if (!target.Numbers(fields, 3, 2, v)) return;
        settings.symbology = BARCODE_USPS_IMAIL;
        if (!symbol.Encode(fields.data)) return ReportEncodeFailure(target, "Intelligent Mail", symbol);
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[0], 0, 3, 0, "rotation"));
        int nWidth = 0, nHeight = 0;
        // Width and height are results here: the command gives this code no sizes.
        DrawPostal(target, frame, symbol, nWidth, nHeight);
        if (v[1] != 0) DrawReadableText(target, frame, fields.data, nWidth, nHeight, 1);
        target.CheckFits(frame, 0, 0, nWidth, nHeight, "Intelligent Mail");
        return;
    }
    const bool bMsi = kind == "M", bPlessey = kind == "P";
    if (bMsi || bPlessey) {
        // MSI: narrow, wide, height, rotation, text, check digits 0-3, check digits shown.
        // Plessey: narrow, wide, height, text, rotation, check digits.
        if (!target.Numbers(fields, 3, bMsi ? 7 : 6, v)) return;
        // The two forms hold rotation and text flag in opposite order: v[3] is the rotation for
        // MSI but the text flag for Plessey.
        const int nRotation = target.InRange(bMsi ? v[3] : v[4], 0, 3, 0, "rotation");
        const bool bText = (bMsi ? v[4] : v[3]) != 0;
        settings.symbology = bMsi ? BARCODE_MSI_PLESSEY : BARCODE_PLESSEY;
        if (bMsi) settings.option_2 = target.InRange(v[5], 0, 3, 0, "check digit scheme");
        if (bPlessey && v[5] != 0)
            target.problems.Add(target.nLine, "Plessey is drawn with its standard check, not scheme %d",
                                v[5]);
        const char* pszName = bMsi ? "MSI" : "Plessey";
        if (!symbol.Encode(fields.data)) return ReportEncodeFailure(target, pszName, symbol);
        const int nNarrow = target.InRange(v[0], 1, 50, std::clamp(v[0], 1, 50), "narrow element width");
        // Raised without a report to at least one dot more than the narrow width. As that is at
        // most 50, the lower bound stays below 125, which clamp requires.
        const int nWide = std::clamp(v[1], nNarrow + 1, 125);
        const int nHeight = target.InRange(v[2], 1, 10000, std::clamp(v[2], 1, 10000), "bar height");
        const CItemFrame frame = target.Frame(xy[0], xy[1], nRotation);
        const int nWidth = DrawTwoWidthRow(target, frame, symbol, nNarrow, nWide, nHeight);
        if (bText) DrawReadableText(target, frame, symbol.GetText(), nWidth, nHeight, 1);
        target.CheckFits(frame, 0, 0, nWidth, nHeight, pszName);
        return;
    }
    if (kind == "T") {
        // TLC39: narrow, wide, height of the Code 39 part, row height and module of its MicroPDF417 part,
        // rotation. The library has no TLC39: a stand-in of the Code 39 part's width and both parts' height.
        if (!target.Numbers(fields, 3, 6, v)) return;
        settings.symbology = BARCODE_CODE39;
        // The part before the first comma is the Code 39 data; without a comma, substr takes
        // everything.
        const std::string_view first = fields.data.substr(0, fields.data.find(','));
        const int nNarrow = std::clamp(v[0], 1, 50), nWide = std::clamp(v[1], nNarrow + 1, 125);
        // Encoded only to learn the width, never drawn. Data that does not encode gets a box 200
        // dots wide instead of a failure.
        const int nWidth = symbol.Encode(first) ? MeasureTwoWidthRow(symbol, nNarrow, nWide) : 200;
        const int nHeight = std::clamp(v[2], 1, 10000) + 4 * std::clamp(v[3], 1, 255);
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[5], 0, 3, 0, "rotation"));
        target.problems.Add(target.nLine, "TLC39 is drawn as a placeholder");
        DrawPlaceholder(target, frame, nWidth, nHeight, "TLC39");
        target.CheckFits(frame, 0, 0, nWidth, nHeight, "TLC39");
        return;
    }
    if (kind == "R") {
        // DataBar: type 0-11, module, separator height, height, segments per row, rotation.
        if (!target.Numbers(fields, 3, 6, v)) return;
        // Indexed by the command's type. Pairs with the same symbology are told apart by the
        // settings made below.
        static constexpr int kDataBar[12] = {
            BARCODE_DBAR_OMN, BARCODE_DBAR_OMN, BARCODE_DBAR_STK,   BARCODE_DBAR_OMNSTK,
            BARCODE_DBAR_LTD, BARCODE_DBAR_EXP, BARCODE_UPCA_CC,    BARCODE_UPCE_CC,
            BARCODE_EANX_CC,  BARCODE_EANX_CC,  BARCODE_GS1_128_CC, BARCODE_GS1_128_CC,
        };
        const int nType = target.InRange(v[0], 0, 11, -1, "DataBar type");
        if (nType < 0) return;
        const int nModule = target.InRange(v[1], 1, 10, std::clamp(v[1], 1, 10), "module width");
        const int nHeight = target.InRange(v[3], 1, 10000, std::clamp(v[3], 1, 10000), "bar height");
        settings.symbology = kDataBar[nType];
        // Segments per row turn the expanded form into the stacked one. The library counts columns
        // of two segments, so 6 segments become 3 columns; 0 keeps a single row.
        if (nType == 5 && v[4] > 0) {
            settings.symbology = BARCODE_DBAR_EXPSTK;
            settings.option_2 = std::clamp(v[4] / 2, 1, 11);
        }
        if (nType == 1) settings.height = 13;
        // Types 10 and 11 share a symbology, and this option makes the difference between them.
        if (nType == 11) settings.option_1 = 3;
        std::string_view data = fields.data;
        if (nType >= 6) {
            // A composite: the linear part, "|", the two-dimensional part.
            const auto nBar = data.find('|');
            // Without a "|" the whole data is the linear part and the two-dimensional part is
            // empty.
            const std::string_view linear = data.substr(0, nBar);
            // The library takes the linear part from this fixed buffer. The precision is needed
            // because a string_view has no terminating null, and snprintf cuts a part that is too
            // long.
            std::snprintf(settings.primary, sizeof(settings.primary), "%.*s", static_cast<int>(linear.size()),
                          linear.data());
            data = nBar == std::string_view::npos ? std::string_view() : data.substr(nBar + 1);
        }
        // Must run after the split, as it looks for parentheses in the data that is handed to
        // Encode.
        if (nType == 5 || nType >= 6) UseGs1(symbol, data);
        // The library measures height in modules: 100 dots at module 4 become 25. DrawLinearSymbol
        // multiplies row heights by the module again to get dots.
        if (nType != 1) settings.height = static_cast<float>(nHeight) / nModule;
        if (!symbol.Encode(data)) return ReportEncodeFailure(target, "GS1 DataBar", symbol);
        const CItemFrame frame = target.Frame(xy[0], xy[1], target.InRange(v[5], 0, 3, 0, "rotation"));
        int nWidth = 0;
        // Narrow and wide are both the module width, as these codes have no two-width form.
        DrawLinearSymbol(target, frame, symbol, false, nModule, nModule, nHeight, nWidth);
        target.CheckFits(frame, 0, 0, nWidth, nHeight, "GS1 DataBar");
        return;
    }
    target.problems.Add(target.nLine, "symbol kind \"%.8s\" is not I, M, P, T or R; not drawn",
                        std::string(kind).c_str());
}
