// The graphic drawing operations of the label printer driver: an image file, a Base64 image and a
// TrueType text each become one bitmap graphic command appended to the driver's command buffer. Each
// returns true when bytes were appended; on failure the buffer is untouched. Any thread; texts need
// the GUI runtime.
#pragma once

#include <vector>

#include "CZPNQueue.h"
#include "XStringA.h"

// The text rendering methods: trimmed to the ink, or the font's extent with 16 rows more.
inline constexpr int kTextMethodMeasured = 0;
inline constexpr int kTextMethodPlain = 1;

// Decodes the bytes of an image file and appends the picture at (x, y), nWidth dots wide (-11 keeps its
// width), dithered or reduced to black and white.
bool AppendBitmapBytes(CZPNQueue& commands, const std::vector<unsigned char>& bytes, int x, int y, int nWidth,
                       bool bDither, bool bCompressed);
// The same for the Base64 text of an image file, always compressed.
bool AppendBitmapBase64(CZPNQueue& commands, const XStringA& base64, int x, int y, int nWidth, bool bDither);
// Renders the text (UTF-8) in the face at nSize points with one of the two methods, turns
// it by nRotation (0-3, else refused) and appends it at (x, y).
bool AppendTrueTypeText(CZPNQueue& commands, const XStringA& text, int x, int y, const XStringA& faceName,
                        int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed,
                        int nMethod);
