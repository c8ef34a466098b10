// Where the dots of one label item land: the item is drawn in its own upright frame (u to the right,
// v downwards, origin at its top-left corner) and turned clockwise by quarter turns about its origin
// point (x, y) on the label. A small value; any thread.
#pragma once

#include <cstdint>

#include "CMonoRaster.h"

class CItemFrame
{
public:
    // nQuarterTurns 0-3: 0 upright, 1 a quarter turn clockwise (the item's top towards the right edge),
    // 2 upside down, 3 a quarter turn counter-clockwise.
    CItemFrame(std::int64_t x, std::int64_t y, int nQuarterTurns);

    // The label box (x0 <= x < x1, y0 <= y < y1) of the item's box u0 <= u < u1, v0 <= v < v1.
    void Map(std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1, std::int64_t& x0,
             std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const;
    // Fills the item's box; true when any of it lay on the label.
    bool Fill(CMonoRaster& label, std::int64_t u0, std::int64_t v0, std::int64_t u1, std::int64_t v1,
              CMonoRaster::Ink ink = CMonoRaster::Ink::kBlack) const;
    // Draws a picture of the item's own at (u, v) of the item: its black dots black, or with bReverse
    // its whole box inverted (black dots white, white dots black).
    void Draw(CMonoRaster& label, const CMonoRaster& picture, std::int64_t u, std::int64_t v,
              bool bReverse) const;
    // True when the item's box lies wholly on the label.
    bool Fits(const CMonoRaster& label, std::int64_t u0, std::int64_t v0, std::int64_t u1,
              std::int64_t v1) const;

private:
    std::int64_t m_x;
    std::int64_t m_y;
    int m_nTurns;
};
