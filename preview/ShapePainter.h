// The block command (filled, inverted, erased and outlined boxes, slanted lines) and the circle
// command, drawn dot-exact. Free functions over the label being drawn; one thread.
#pragma once

#include "CommandText.h"

struct PaintTarget;

// "BDx1,y1,x2,y2,kind[,thickness]": the box from (x1, y1) to (x2, y2), the far corner outside it. Kind O
// fills it black, E inverts it, D erases it, B draws its outline thickness dots wide inwards; S draws a
// line thickness dots wide from (x1, y1) to (x2, y2).
void PaintBlock(PaintTarget& target, const CommandFields& fields);
// "CDx,y,size,thickness": a ring whose square has its top-left corner at (x, y); size 1-6 picks the
// diameter (40, 56, 72, 96, 120 or 160 dots at 203 dpi), thickness 1-4 the ring's width in steps of 2.
void PaintCircle(PaintTarget& target, const CommandFields& fields);

// The diameters of the circle sizes at 203 dpi.
inline constexpr int kCircleDiameters[6] = {40, 56, 72, 96, 120, 160};
