/*
 * Turns boxes and pictures given in an item's own coordinates into label dots. Map does the
 * geometry; Fill and Fits pass their box through it, the one to paint and the other to test the
 * label's edges. Draw uses Map for turned pictures and copies whole rows when the item is upright.
 * Boxes are half-open, so neighbouring boxes share no dot.
 */
#include "CItemFrame.h"

// The mask keeps the turn count in 0-3, so 5 acts as 1 and -1 as 3.
CItemFrame::CItemFrame(std::int64_t x, std::int64_t y, int nQuarterTurns)
    : m_x(x), m_y(y), m_nTurns(nQuarterTurns & 3)
{}

void CItemFrame::Map(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1, std::int64_t& x0,
                     std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const
{
    // A clockwise quarter turn takes the item's (u, v) to (x - 1 - v, y + u).
    switch (m_nTurns) {
        case 0:
            x0 = m_x + u0, x1 = m_x + u1, y0 = m_y + v0, y1 = m_y + v1;
            break;
        case 1:
            // The ends of v swap because x falls as v grows: with m_x = 100, v from 0 to 10
            // becomes x from 90 to 100, still half-open.
            x0 = m_x - v1, x1 = m_x - v0, y0 = m_y + u0, y1 = m_y + u1;
            break;
        case 2:
            x0 = m_x - u1, x1 = m_x - u0, y0 = m_y - v1, y1 = m_y - v0;
            break;
        default:
            x0 = m_x + v0, x1 = m_x + v1, y0 = m_y - u1, y1 = m_y - u0;
            break;
    }
}

bool CItemFrame::Fill(CMonoRaster& label, std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1,
                      CMonoRaster::Ink ink) const
{
    std::int64_t x0, y0, x1, y1;
    Map(u0, v0, u1, v1, x0, y0, x1, y1);
    return label.FillRect(x0, y0, x1, y1, ink);
}

void CItemFrame::Draw(CMonoRaster& label, const CMonoRaster& picture, std::int64_t u, std::int64_t v,
                      bool bReverse) const
{
    if (m_nTurns == 0) {
        // Upright: whole rows at once, the box first made white when the picture's white is to print.
        if (bReverse)
            label.FillRect(m_x + u, m_y + v, m_x + u + picture.GetWidth(), m_y + v + picture.GetHeight());
        for (int j = 0; j < picture.GetHeight(); ++j) {
            if (bReverse) {
                label.ClearBits(m_x + u, m_y + v + j, picture.Row(j), picture.GetWidth());
            } else {
                label.OrBits(m_x + u, m_y + v + j, picture.Row(j), picture.GetWidth());
            }
        }
        return;
    }
    for (int j = 0; j < picture.GetHeight(); ++j) {
        for (int i = 0; i < picture.GetWidth(); ++i) {
            const bool bBlack = picture.Get(i, j);
            // White dots are passed over unless reversed, so ink already under the picture stays.
            if (!bBlack && !bReverse) continue;
            std::int64_t x0, y0, x1, y1;
            Map(u + i, v + j, u + i + 1, v + j + 1, x0, y0, x1, y1);
            // Testing in 64 bits comes before the casts to int below, which could otherwise wrap a
            // far-off dot onto the label.
            if (x0 < 0 || y0 < 0 || x0 >= label.GetWidth() || y0 >= label.GetHeight()) continue;
            label.Set(static_cast<int>(x0), static_cast<int>(y0),
                      bBlack != bReverse ? CMonoRaster::Ink::kBlack : CMonoRaster::Ink::kWhite);
        }
    }
}

bool CItemFrame::Fits(const CMonoRaster& label, std::int64_t u0, std::int64_t v0, std::int64_t u1,
                      std::int64_t v1) const
{
    std::int64_t x0, y0, x1, y1;
    Map(u0, v0, u1, v1, x0, y0, x1, y1);
    return x0 >= 0 && y0 >= 0 && x1 <= label.GetWidth() && y1 <= label.GetHeight();
}
