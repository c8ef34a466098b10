// The two text commands: device-font text, drawn with the preview's own bitmap glyphs in the font's
// cells, and vector-font text, drawn with a TrueType face (DejaVu Sans) at the size asked for. Free
// functions over the label being drawn; one thread. Vector text needs the GUI runtime.
#pragma once

#include "CommandText.h"

struct PaintTarget;

// "Tx,y,font,hMultiple,vMultiple,gap,rotation,R|N,B|N,F|L|R,'text'": each character a cell of the font
// stretched hMultiple times across and vMultiple times down, gap dots between cells; R prints white on
// black, B bold; R in the last place puts the text's end at x instead of its start.
void PaintDeviceText(PaintTarget& target, const CommandFields& fields);
// "Vx,y,font,width,height,spacing,B|N,R|N,I|N,rotation,L|R|C,underline,'text'": each character width x
// height dots, spacing dots apart; bold, reverse, italic; the text starts at x (L), ends at it (R) or is
// centred on it (C); underline 1 underlines it.
void PaintVectorText(PaintTarget& target, const CommandFields& fields);
