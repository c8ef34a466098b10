// The arguments several calls of both API sets share: positions, rotations, symbol data and the
// barcode type numbers, described once for the call tables. Constants; any thread.
#pragma once

#include "LabelApiCall.h"
#include "LinearSymbologies.h"

namespace LabelApiArguments {

// One wording for the three rotation arguments below, which differ in their rule for values
// outside 0-3.
inline constexpr const char* kRotationAbout =
    "quarter turns clockwise: 0 none, 1 a quarter, 2 a half, 3 three quarters";
inline constexpr const char* kBarcodeTypes = LinearSymbologies::kAbout;
inline constexpr const char* kDataBarTypes =
    "GS1 DataBar variant: 0 Omnidirectional, 1 Truncated, 2 Stacked, 3 Stacked Omnidirectional, 4 Limited, "
    "5 Expanded, 6 UPC-A composite, 7 UPC-E composite, 8 EAN-13 composite, 9 EAN-8 composite, "
    "10 GS1-128 with CC-A/B, 11 GS1-128 with CC-C";
inline constexpr const char* kPictureData =
    "a data URL: a head such as data:image/png;base64, a comma, then the Base64 text of a picture file "
    "(PNG, JPEG, BMP, GIF, TIFF, WebP)";
// -11 is a marker value, not a measure; the examples of the picture calls pass it.
inline constexpr const char* kPictureWidth =
    "the width the picture is scaled to, its height following; -11 keeps the picture's own width";

inline constexpr LabelApiArgument kX = ArgInt("x", "dots", "horizontal position from the label's left edge");
inline constexpr LabelApiArgument kY = ArgInt("y", "dots", "vertical position from the label's top edge");
inline constexpr LabelApiArgument kX1 = ArgInt("x1", "dots", "left edge");
inline constexpr LabelApiArgument kY1 = ArgInt("y1", "dots", "top edge");
inline constexpr LabelApiArgument kX2 = ArgInt("x2", "dots", "right edge");
inline constexpr LabelApiArgument kY2 = ArgInt("y2", "dots", "bottom edge");
// With rotation 5 the call fails here, while kRotationClamped stands for 3 and kRotationOr0 for 0.
// Choose by what the call has to do with a bad value.
inline constexpr LabelApiArgument kRotation = ArgInt("rotation", "", kRotationAbout).Refused(0, 3);
inline constexpr LabelApiArgument kRotationClamped = ArgInt("rotation", "", kRotationAbout).Clamped(0, 3);
inline constexpr LabelApiArgument kRotationOr0 = ArgInt("rotation", "", kRotationAbout).Replaced(0, 3, 0);
// The limit counts bytes, not characters, so text with multi-byte characters reaches it sooner.
// RefusesText compares the upper bound alone, so an empty text passes this check.
inline constexpr LabelApiArgument kBarcodeData =
    ArgText("data", "the characters the barcode encodes").AtMost(1024);
inline constexpr LabelApiArgument kSymbolData =
    ArgText("data", "the characters the symbol encodes").AtMost(4096);
// Without a rule RefusesText lets any length through, unlike kSymbolData.
inline constexpr LabelApiArgument kSymbolDataUnchecked = ArgText("data", "the characters the symbol encodes");
// No range is attached to this width, the wide width or the bar height, so the table refuses no
// value of them.
inline constexpr LabelApiArgument kNarrowWidth =
    ArgInt("narrowWidth", "dots", "width of a narrow bar (the module)");
inline constexpr LabelApiArgument kWideWidth = ArgInt("wideWidth", "dots", "width of a wide bar");
inline constexpr LabelApiArgument kBarHeight = ArgInt("height", "dots", "height of the bars");
// DrawnHere marks the name as UTF-8, so a call must read it and kDrawnText through Utf8Text rather
// than Text.
inline constexpr LabelApiArgument kFaceName =
    ArgText("faceName", "name of a TrueType face installed on this computer, such as DejaVu Sans")
        .DrawnHere();
inline constexpr LabelApiArgument kDrawnText =
    ArgText("text", "the text to draw, in any Unicode characters (it is drawn on this computer)").DrawnHere();
// By this ratio a size of 12 points is 16 dots.
inline constexpr LabelApiArgument kFontSize = ArgInt("size", "points", "font size (a point is 96/72 dots)");
// The size limit is wording for the reader; no rule is attached to this argument.
inline constexpr LabelApiArgument kPath =
    ArgText("path", "a readable regular file of this computer, at most 64 MiB");

}  // namespace LabelApiArguments
