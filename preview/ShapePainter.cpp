#include "ShapePainter.h"

#include <algorithm>
#include <cstdlib>

#include "PaintTarget.h"

namespace {

// Dots a line is walked at most: beyond, it has left any label.
constexpr long long kMaxWalk = 4LL * 320000;

// A line of square dots thickness wide, Bresenham's walk from one end to the other.
void DrawLine(PaintTarget& target, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
              int nThickness)
{
    const std::int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int64_t error = dx + dy;
    const int nBefore = (nThickness - 1) / 2;
    // A line longer than any label can hold is walked only as far as it could matter.
    for (long long nSteps = 0; nSteps < kMaxWalk; ++nSteps) {
        target.label.FillRect(x0 - nBefore, y0 - nBefore, x0 - nBefore + nThickness,
                              y0 - nBefore + nThickness);
        if (x0 == x1 && y0 == y1) break;
        const std::int64_t e2 = 2 * error;
        if (e2 >= dy) error += dy, x0 += sx;
        if (e2 <= dx) error += dx, y0 += sy;
    }
}

}  // namespace

void PaintBlock(PaintTarget& target, const CommandFields& fields)
{
    int n[4] = {};
    if (!target.Numbers(fields, 0, 4, n)) return;
    const std::string_view kind = fields.values.size() > 4 ? fields.values[4] : std::string_view();
    int nThickness = 1;
    if ((kind == "B" || kind == "S") && !target.Numbers(fields, 5, 1, &nThickness)) return;
    nThickness = target.InRange(nThickness, 1, 255, std::clamp(nThickness, 1, 255), "thickness");

    const std::int64_t mx = target.nMarginX, my = target.nMarginY;
    const std::int64_t x1 = n[0] + mx, y1 = n[1] + my, x2 = n[2] + mx, y2 = n[3] + my;
    const CItemFrame frame(0, 0, 0);
    if (kind == "S") {
        DrawLine(target, x1, y1, x2, y2, nThickness);
        target.CheckFits(frame, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1,
                         std::max(y1, y2) + 1, "the line");
        return;
    }
    const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2);
    const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (kind == "O" || kind == "E" || kind == "D") {
        const CMonoRaster::Ink ink = kind == "O"   ? CMonoRaster::Ink::kBlack
                                     : kind == "E" ? CMonoRaster::Ink::kInvert
                                                   : CMonoRaster::Ink::kWhite;
        target.label.FillRect(left, top, right, bottom, ink);
    } else if (kind == "B") {
        const std::int64_t t = nThickness;
        target.label.FillRect(left, top, right, std::min(top + t, bottom));
        target.label.FillRect(left, std::max(bottom - t, top), right, bottom);
        target.label.FillRect(left, top, std::min(left + t, right), bottom);
        target.label.FillRect(std::max(right - t, left), top, right, bottom);
    } else {
        target.problems.Add(target.nLine, "block kind \"%.8s\" is not O, E, D, S or B; not drawn",
                            std::string(kind).c_str());
        return;
    }
    target.CheckFits(frame, left, top, right, bottom, "the box");
}

void PaintCircle(PaintTarget& target, const CommandFields& fields)
{
    int n[4] = {};
    if (!target.Numbers(fields, 0, 4, n)) return;
    const int nSize = target.InRange(n[2], 1, 6, std::clamp(n[2], 1, 6), "circle size");
    const int nWidth = target.InRange(n[3], 1, 4, std::clamp(n[3], 1, 4), "circle thickness");
    const int d = target.Scaled(kCircleDiameters[nSize - 1]);
    const int t = target.Scaled(2 * nWidth);
    // A dot is inked when its centre lies within the outer circle and outside the inner one; in units
    // of half a dot the centre of dot i is at 2i + 1 and the circle's centre at d.
    const long long outer = static_cast<long long>(d) * d;
    const long long inner = static_cast<long long>(std::max(0, d - 2 * t)) * std::max(0, d - 2 * t);
    const CItemFrame frame = target.Frame(n[0], n[1], 0);
    for (int j = 0; j < d; ++j) {
        const long long cy = 2LL * j + 1 - d;
        for (int i = 0; i < d; ++i) {
            const long long cx = 2LL * i + 1 - d;
            const long long r2 = cx * cx + cy * cy;
            if (r2 <= outer && r2 > inner) frame.Fill(target.label, i, j, i + 1, j + 1);
        }
    }
    target.CheckFits(frame, 0, 0, d, d, "the circle");
}
