/*
 * Draws the two text commands onto a label. Both read their fields, report and replace values out
 * of range, render the text into an upright raster and place it through the item frame, turned
 * about the command's point. Device text comes from bitmap cells at whole multiples; vector text
 * is decoded to UTF-16, rendered in a TrueType face, reduced to two colours and stretched to the
 * size asked for. Alignment is applied last, since it needs the finished width.
 */
#include "TextPainter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "CPixelBuffer.h"
#include "CTextPainter.h"
#include "DeviceFonts.h"
#include "PaintTarget.h"
#include "TextConversion.h"

namespace {

std::string_view Field(const CommandFields& fields, std::size_t i)
{
    // A field missing at the end of a command reads as empty, so the flag comparisons simply come
    // out false.
    return i < fields.values.size() ? fields.values[i] : std::string_view();
}

// A text's box is turned with the text about (x, y); the item's own origin is its top-left corner, so
// a text aligned by its end or centre starts left of the origin.
std::int64_t AlignedStart(std::string_view align, int nWidth)
{
    // A text 80 dots wide starts at -80 for "R" and at -40 for "C"; other values start at the
    // point itself.
    if (align == "R") return -static_cast<std::int64_t>(nWidth);
    if (align == "C") return -static_cast<std::int64_t>(nWidth / 2);
    return 0;
}

// Nearest-dot stretch of a picture to a new size, a row at a time.
bool Stretch(const CMonoRaster& in, int nWidth, int nHeight, CMonoRaster& out)
{
    if (!out.Allocate(nWidth, nHeight)) return false;
    std::vector<int> columns(static_cast<std::size_t>(nWidth));
    // The source column of each output column, worked out once for all rows: from 4 to 10 columns
    // they are 0 0 0 1 1 2 2 2 3 3. Rounding down keeps the index below the source width.
    for (int x = 0; x < nWidth; ++x)
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>(static_cast<long long>(x) * in.GetWidth() / nWidth);
    std::vector<unsigned char> row(static_cast<std::size_t>(out.GetStride()));
    for (int y = 0; y < nHeight; ++y) {
        const unsigned char* pIn =
            in.Row(static_cast<int>(static_cast<long long>(y) * in.GetHeight() / nHeight));
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < nWidth; ++x) {
            const int sx = columns[static_cast<std::size_t>(x)];
            if ((pIn[sx >> 3] & (0x80 >> (sx & 7))) != 0)
                row[static_cast<std::size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        out.OrBits(0, y, row.data(), nWidth);
    }
    return true;
}

// Draws the text in the TrueType face at its own size and thresholds it to two colours.
bool RenderTrueType(const std::u16string& text, int nPixelHeight, bool bBold, bool bItalic, bool bUnderline,
                    CMonoRaster& out)
{
    // Fails, rather than drawing nothing, when the painter is not ready or the size is empty or
    // too large; the caller reports it.
    const CTextPainter painter(text.c_str(), u"DejaVu Sans", nPixelHeight, bBold, bItalic, bUnderline);
    if (!painter.IsReady()) return false;
    int cx = 0, cy = 0;
    painter.Measure(cx, cy);
    // Italic strokes lean beyond the advance width.
    if (bItalic) cx += cy / 3;
    CPixelBuffer pixels;
    if (cx <= 0 || cy <= 0 || static_cast<long long>(cx) * cy > PaintTarget::kMaxItemDots ||
        !painter.Draw(cx, cy, false, pixels) || !out.Allocate(cx, cy))
        return false;
    std::vector<unsigned char> row(static_cast<std::size_t>(out.GetStride()));
    for (int y = 0; y < cy; ++y) {
        const std::uint32_t* pRow = pixels.Row(y);
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < cx; ++x) {
            // Pixels darker than mid-grey become black dots, so smoothed edges turn hard.
            if (PixelGrey(pRow[x]) < 128)
                row[static_cast<std::size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        out.OrBits(0, y, row.data(), cx);
    }
    return true;
}

}  // namespace

void PaintDeviceText(PaintTarget& target, const CommandFields& fields)
{
    int n[2] = {};
    int m[4] = {};
    // Read in two groups because field 2, between them, is the font name and not a number.
    if (!target.Numbers(fields, 0, 2, n) || !target.Numbers(fields, 3, 4, m)) return;
    const std::string_view font = Field(fields, 2);
    DeviceFontCell cell = kStandInCell;
    if (!FindDeviceFont(font, cell)) {
        target.problems.Add(target.nLine,
                            "font \"%.8s\" is loaded into the printer; drawn with font 3's cells",
                            std::string(font).c_str());
    }
    const int nH = target.InRange(m[0], 1, 9, std::clamp(m[0], 1, 9), "horizontal multiple");
    const int nV = target.InRange(m[1], 1, 9, std::clamp(m[1], 1, 9), "vertical multiple");
    const int nGap = target.InRange(m[2], 0, 1000, std::clamp(m[2], 0, 1000), "character gap");
    const int nRotation = target.InRange(m[3], 0, 3, 0, "rotation");
    const bool bReverse = Field(fields, 7) == "R";
    const bool bBold = Field(fields, 8) == "B";
    if (!fields.bClosed) target.problems.Add(target.nLine, "the text has no closing quote");

    CMonoRaster text;
    // The cell is scaled to the resolution before multiplying, so a multiple of 3 is exactly three
    // times the cell drawn at 1.
    const int nCellWidth = target.Scaled(cell.nWidth) * nH;
    const int nCellHeight = target.Scaled(cell.nHeight) * nV;
    // Empty text draws nothing, but problems with the numbers have been reported by now.
    if (fields.data.empty()) return;
    if (!DrawBitmapText(fields.data, nCellWidth, nCellHeight, nGap, bBold, PaintTarget::kMaxItemDots, text)) {
        target.problems.Add(target.nLine, "the text is too large to draw; not drawn");
        return;
    }
    const CItemFrame frame = target.Frame(n[0], n[1], nRotation);
    // The same offset goes to drawing and fit check, so that the check sees the aligned box.
    const std::int64_t u = AlignedStart(Field(fields, 9), text.GetWidth());
    frame.Draw(target.label, text, u, 0, bReverse);
    target.CheckFits(frame, u, 0, u + text.GetWidth(), text.GetHeight(), "the text");
}

void PaintVectorText(PaintTarget& target, const CommandFields& fields)
{
    int n[2] = {};
    int size[2] = {};
    int nRotation = 0;
    if (!target.Numbers(fields, 0, 2, n) || !target.Numbers(fields, 3, 2, size) ||
        !target.Numbers(fields, 9, 1, &nRotation))
        return;
    int nSpacing = 0;
    // Read apart from the required numbers: a spacing that is missing or no number counts as 0 and
    // does not end the command.
    if (!ReadNumber(Field(fields, 5), nSpacing)) nSpacing = 0;
    nSpacing = target.InRange(nSpacing, 0, 1000, 0, "character spacing");
    const int nWidth = target.InRange(size[0], 0, 2000, std::clamp(size[0], 0, 2000), "character width");
    const int nHeight = target.InRange(size[1], 1, 2000, std::clamp(size[1], 1, 2000), "character height");
    nRotation = target.InRange(nRotation, 0, 3, 0, "rotation");
    if (!fields.bClosed) target.problems.Add(target.nLine, "the text has no closing quote");
    if (fields.data.empty()) return;

    std::unique_ptr<char16_t[]> wide;
    const std::string data(fields.data);
    // The data is bytes in the system code page. The length that comes back counts UTF-16 units,
    // and the box width below is based on it.
    const int nLength = DecodeText(data.c_str(), static_cast<int>(data.size()), CodePage::System, wide);
    if (nLength <= 0) {
        target.problems.Add(target.nLine, "the text does not read in the system code page; not drawn");
        return;
    }
    const std::u16string text(wide.get(), static_cast<std::size_t>(nLength));
    CMonoRaster drawn;
    if (!RenderTrueType(text, nHeight, Field(fields, 6) == "B", Field(fields, 8) == "I",
                        Field(fields, 11) == "1", drawn)) {
        target.problems.Add(target.nLine, "no TrueType renderer for the vector text; not drawn");
        return;
    }
    // Each character gets the width asked for; 0 keeps the face's own widths.
    long long nBoxWidth = drawn.GetWidth();
    // Five characters of width 20 with spacing 2 give 5 * 22 - 2 = 108 dots, with no spacing after
    // the last. The picture is stretched as a whole to this width, so letters keep their
    // proportions to each other.
    if (nWidth > 0) nBoxWidth = static_cast<long long>(nLength) * (nWidth + nSpacing) - nSpacing;
    CMonoRaster box;
    // The size is checked in 64 bits before the width is narrowed to int for the stretch.
    if (nBoxWidth <= 0 || nBoxWidth * nHeight > PaintTarget::kMaxItemDots ||
        !Stretch(drawn, static_cast<int>(nBoxWidth), nHeight, box)) {
        target.problems.Add(target.nLine, "the text is too large to draw; not drawn");
        return;
    }
    const CItemFrame frame = target.Frame(n[0], n[1], nRotation);
    // Aligned by the stretched box, not by the width the face first gave.
    const std::int64_t u = AlignedStart(Field(fields, 10), box.GetWidth());
    frame.Draw(target.label, box, u, 0, Field(fields, 7) == "R");
    target.CheckFits(frame, u, 0, u + box.GetWidth(), box.GetHeight(), "the text");
}
