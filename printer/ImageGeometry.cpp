/*
 * Resizes pictures and turns them by quarter turns. Resampling and the odd quarter turns build a
 * second buffer and move it over the picture only when it is complete, so a failed allocation
 * leaves the picture as it was. The alpha flag and bits per pixel are carried over separately from
 * the pixels. The half turn works in place and needs no extra memory.
 */
#include "ImageGeometry.h"

#include <algorithm>
#include <memory>
#include <new>

// Each new pixel copies one source pixel, its index rounded down: widening 2 columns to 5 reads
// columns 0, 0, 0, 1, 1. Rounding down keeps the index below the old size.
bool ResampleNearest(CPixelBuffer& picture, int nNewWidth, int nNewHeight)
{
    if (!picture.IsValid()) return false;
    CPixelBuffer result;
    if (!result.Allocate(nNewWidth, nNewHeight)) return false;

    // The source column of every new column, computed once for all rows.
    const int nOldWidth = picture.GetWidth();
    const int nOldHeight = picture.GetHeight();
    std::unique_ptr<int[]> columns(new (std::nothrow) int[static_cast<std::size_t>(nNewWidth)]);
    if (columns == nullptr) return false;
    for (int x = 0; x < nNewWidth; ++x)
        columns[x] = static_cast<int>(static_cast<std::int64_t>(x) * nOldWidth / nNewWidth);

    for (int y = 0; y < nNewHeight; ++y) {
        // The product is formed in 64 bits because row times height can exceed an int, as 70000 x
        // 40000 does.
        const int nSourceRow = static_cast<int>(static_cast<std::int64_t>(y) * nOldHeight / nNewHeight);
        const std::uint32_t* pSource = picture.Row(nSourceRow);
        std::uint32_t* pDest = result.Row(y);
        for (int x = 0; x < nNewWidth; ++x) pDest[x] = pSource[columns[x]];
    }
    result.SetAlpha(picture.HasAlpha());
    result.SetBitsPerPixel(picture.GetBitsPerPixel());
    picture = std::move(result);
    return true;
}

namespace {

// Reversing the whole pixel array flips rows and columns together: in a 3 x 2 picture the first
// pixel, index 0, moves to index 5, the bottom right corner.
void Rotate180(CPixelBuffer& picture)
{
    std::uint32_t* p = picture.Data();
    std::reverse(p, p + picture.GetPixelCount());
}

// One quarter turn clockwise (bClockwise) or counter-clockwise into a new picture.
bool RotateQuarter(CPixelBuffer& picture, bool bClockwise)
{
    const int nWidth = picture.GetWidth();
    const int nHeight = picture.GetHeight();
    CPixelBuffer result;
    if (!result.Allocate(nHeight, nWidth)) return false;
    // Clockwise, source row y becomes column nHeight-1-y read downwards; counter-clockwise, column y
    // read upwards.
    for (int y = 0; y < nHeight; ++y) {
        const std::uint32_t* pSource = picture.Row(y);
        const int nColumn = bClockwise ? nHeight - 1 - y : y;
        for (int x = 0; x < nWidth; ++x) {
            // In a picture 3 wide and 2 high, the top left pixel goes to column 1, row 0
            // clockwise, and to column 0, row 2 counter-clockwise.
            const int nRow = bClockwise ? x : nWidth - 1 - x;
            result.Row(nRow)[nColumn] = pSource[x];
        }
    }
    result.SetAlpha(picture.HasAlpha());
    result.SetBitsPerPixel(picture.GetBitsPerPixel());
    picture = std::move(result);
    return true;
}

}  // namespace

bool RotateQuarterTurns(CPixelBuffer& picture, int nQuarterTurns)
{
    if (!picture.IsValid()) return false;
    // The remainder keeps the sign in C++, so 4 is added to bring negative turns into 0 to 3: -1
    // becomes 3, and 5 becomes 1.
    switch (((nQuarterTurns % 4) + 4) % 4) {
        case 1:
            return RotateQuarter(picture, true);
        case 2:
            Rotate180(picture);
            return true;
        case 3:
            return RotateQuarter(picture, false);
        default:
            return true;
    }
}
