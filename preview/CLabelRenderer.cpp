/*
 * Turns a list of kept items into one label picture. Render allocates the picture, then gives each
 * item a PaintTarget that bundles the picture, the problem list, the resolution, the source line
 * and the margins. Graphics are copied bit by bit from their rows, while text commands are split
 * into fields and passed to the painter for their prefix. Later items paint over earlier ones, so
 * list order matters.
 */
#include "CLabelRenderer.h"

#include <algorithm>
#include <string_view>

#include "PaintTarget.h"
#include "ShapePainter.h"
#include "SymbolPainter.h"
#include "TextPainter.h"

CLabelRenderer::CLabelRenderer(const PreviewModel& model, const LabelSettings& settings)
    : m_model(model), m_settings(settings)
{}

int CLabelRenderer::GetWidth() const
{
    // A width of 0 or less means none was set and gives the model's full width.
    return m_settings.nWidth > 0 ? std::min(m_settings.nWidth, m_model.nMaxWidth) : m_model.nMaxWidth;
}

int CLabelRenderer::GetLength() const
{
    return m_settings.nLength > 0 ? std::min(m_settings.nLength, LabelSettings::kMaxLength)
                                  : m_model.DefaultLength();
}

void CLabelRenderer::Render(const std::vector<PreviewItem>& items, PreviewLabel& label) const
{
    if (!label.picture.Allocate(GetWidth(), GetLength())) {
        label.problems.Add(0, "no memory for a label of %d x %d dots", GetWidth(), GetLength());
        return;
    }
    for (const PreviewItem& item : items) {
        PaintTarget target{label.picture, label.problems,      m_model.nDpi,
                           item.nLine,    m_settings.nMarginX, m_settings.nMarginY};
        if (item.bGraphic) {
            DrawGraphic(item, target);
        } else {
            DrawCommand(item, target);
        }
    }
    // Turning comes last, so all items are drawn in the same upright coordinates.
    if (m_settings.bBottomFirst) label.picture.RotateHalfTurn();
}

void CLabelRenderer::DrawGraphic(const PreviewItem& item, PaintTarget& target) const
{
    // The rows are exact; a graphic is never turned. Ink that falls off the label is reported.
    const std::int64_t x = static_cast<std::int64_t>(item.x) + target.nMarginX;
    const std::int64_t y = static_cast<std::int64_t>(item.y) + target.nMarginY;
    const CMonoRaster& label = target.label;
    bool bBeyond = item.bCut;
    for (int r = 0; r < item.nRows; ++r) {
        const unsigned char* pRow = item.rows.data() + static_cast<std::size_t>(r) * item.nBytesPerRow;
        // OrBits clips by itself; the rest of the loop only finds out whether black dots were
        // lost.
        target.label.OrBits(x, y + r, pRow, item.nBytesPerRow * 8);
        if (bBeyond) continue;
        // The first bit of the row that falls off the right edge, or 0 for a row below the label.
        const std::int64_t nFirstOff =
            y + r >= label.GetHeight() ? 0 : std::max<std::int64_t>(0, label.GetWidth() - x);
        // On a label 100 dots wide with x = 90, bit 10 is the first one off: the scan starts at
        // byte 1 and skips 2 bits with mask 0x3F. White dots beyond the edge raise no problem.
        for (std::int64_t nByte = nFirstOff >> 3; nByte < item.nBytesPerRow && !bBeyond; ++nByte) {
            const int nSkip = nByte == (nFirstOff >> 3) ? static_cast<int>(nFirstOff & 7) : 0;
            bBeyond = (pRow[nByte] & (0xFF >> nSkip)) != 0;
        }
    }
    if (bBeyond) target.problems.Add(item.nLine, "the graphic reaches beyond the label; cut off");
}

// The prefix is cut off before splitting, two characters or just the letter for T and V. The flag
// is true for the commands that end in quoted data.
void CLabelRenderer::DrawCommand(const PreviewItem& item, PaintTarget& target) const
{
    const std::string_view line = item.strCommand;
    if (line.substr(0, 2) == "BD") {
        PaintBlock(target, SplitFields(line.substr(2), false));
    } else if (line.substr(0, 2) == "CD") {
        PaintCircle(target, SplitFields(line.substr(2), false));
    } else if (line.substr(0, 2) == "B1") {
        Paint1DBarcode(target, SplitFields(line.substr(2), true));
    } else if (line.substr(0, 2) == "B2") {
        Paint2DSymbol(target, SplitFields(line.substr(2), true));
    } else if (line.substr(0, 2) == "B3") {
        PaintPostalSymbol(target, SplitFields(line.substr(2), true));
    } else if (line.front() == 'T') {
        PaintDeviceText(target, SplitFields(line.substr(1), true));
    } else if (line.front() == 'V') {
        PaintVectorText(target, SplitFields(line.substr(1), true));
    }
}
