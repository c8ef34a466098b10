// The bar code commands, drawn through libzint at the module sizes the command gives: one-dimensional
// bar codes (B1), two-dimensional symbols (B2) and the postal and other linear symbols (B3). A form the
// library cannot make is drawn as a hatched box of its size with its name. Free functions; one thread.
#pragma once

#include "CommandText.h"

struct PaintTarget;

// "B1x,y,type,narrow,wide,height,rotation,text,'data'": type as LinearSymbologies numbers it, narrow and wide
// element widths in dots (wide only for the codes of two widths), bar height in dots, readable text as
// DrawReadableText places it.
void Paint1DBarcode(PaintTarget& target, const CommandFields& fields);
// "B2x,y,kind,...,'data'": P PDF417, Q QR Code, D Data Matrix, M MaxiCode, A Aztec, F Code 49,
// C Codablock, B MicroPDF417.
void Paint2DSymbol(PaintTarget& target, const CommandFields& fields);
// "B3x,y,kind,...,'data'": I Intelligent Mail, M MSI, P Plessey, T TLC39, R GS1 DataBar and composites.
void PaintPostalSymbol(PaintTarget& target, const CommandFields& fields);
