// Drives the label image pipeline with any bytes: decoding (every format the decoder takes), then each
// conversion on a copy of the picture (resampling, reduction, dithering, both thresholds, rotations)
// and both graphic encoders. The first two bytes choose the width asked for and the options; the rest
// is the image file. Besides the sanitizers, properties that must always hold are checked: a graphic's
// header matches the picture, the compressed rows expand back to the packed rows, thresholds stay in
// range and rotations swap the sides.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CLabelImage.h"
#include "GraphicEncoder.h"
#include "ImageDecoder.h"
#include "ImageGeometry.h"
#include "ImageThresholds.h"

namespace {

// Pictures above this many pixels are only decoded, so that the fuzzer spends its time on variety.
constexpr std::int64_t kMaxConvertedPixels = 1 << 20;

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

CPixelBuffer Copy(const CPixelBuffer& picture)
{
    CPixelBuffer copy;
    Check(copy.Allocate(picture.GetWidth(), picture.GetHeight()));
    std::copy(picture.Data(), picture.Data() + picture.GetPixelCount(), copy.Data());
    copy.SetAlpha(picture.HasAlpha());
    copy.SetBitsPerPixel(picture.GetBitsPerPixel());
    return copy;
}

std::vector<unsigned char> Expand(const unsigned char* p, std::size_t n)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0x00 && p[i] != 0xFF) {
            out.push_back(p[i]);
            continue;
        }
        Check(i + 1 < n && p[i + 1] != 0);
        out.insert(out.end(), p[i + 1], p[i]);
        ++i;
    }
    return out;
}

// Encodes both ways and checks the two graphics against the packed rows.
void EncodeBoth(const CPixelBuffer& picture, int nThreshold)
{
    std::vector<unsigned char> rows;
    Check(PackRows(picture, nThreshold, rows));
    const std::size_t nBytesPerRow = (static_cast<std::size_t>(picture.GetWidth()) + 7) / 8;
    Check(rows.size() == nBytesPerRow * static_cast<std::size_t>(picture.GetHeight()));

    CZPNQueue plain, compressed;
    Check(AppendGraphic(plain, picture, 1, 2, nThreshold, false));
    Check(AppendGraphic(compressed, picture, 1, 2, nThreshold, true));
    Check(static_cast<std::size_t>(plain.GetLength()) == 10 + rows.size());
    Check(std::equal(rows.begin(), rows.end(), plain.GetData() + 10));
    Check(Expand(compressed.GetData() + 12, static_cast<std::size_t>(compressed.GetLength()) - 12) == rows);
}

void Convert(const CPixelBuffer& picture, std::uint8_t nOptions)
{
    const int nThreshold = OptimalThreshold(picture);
    Check(nThreshold >= 1 && nThreshold <= 255);
    EncodeBoth(picture, nThreshold);

    CPixelBuffer reduced = Copy(picture);
    const int nWidth = 1 + nOptions % 97;
    const int nHeight = 1 + (nOptions / 97) % 3 * 17;
    Check(ResampleNearest(reduced, nWidth, nHeight));
    ReduceToBlackWhite(reduced);
    EncodeBoth(reduced, 1);

    CPixelBuffer dithered = Copy(picture);
    Check(DitherFloydSteinberg(dithered));
    Check(AdaptiveThreshold(dithered, 64, 0, 0.5));
    EncodeBoth(dithered, 1);

    CPixelBuffer turned = Copy(picture);
    Check(RotateQuarterTurns(turned, 1 + nOptions % 3));
    const bool bSwapped = nOptions % 3 != 1;
    Check(turned.GetWidth() == (bSwapped ? picture.GetHeight() : picture.GetWidth()));
    EncodeBoth(turned, 255);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 3 || nSize > (1u << 24)) return 0;
    const std::uint8_t nWidthChoice = pData[0];
    const std::uint8_t nOptions = pData[1];
    const unsigned char* pImage = pData + 2;
    const int nLength = static_cast<int>(nSize - 2);

    CPixelBuffer picture;
    XStringA error;
    if (!DecodeImageBytes(pImage, nLength, picture, error)) {
        Check(!picture.IsValid() && !error.IsEmpty());
        return 0;
    }
    Check(CPixelBuffer::FitsLimits(picture.GetWidth(), picture.GetHeight()));
    if (picture.GetPixelCount() > kMaxConvertedPixels) return 0;
    Convert(picture, nOptions);

    // The whole pipeline as the drawing operations run it.
    CLabelImage image;
    Check(image.LoadFromMemory(pImage, nLength));
    const int nAsked = nWidthChoice < 128 ? CLabelImage::kOwnWidth : nWidthChoice - 120;
    const bool bMade = image.MakeGraphic(0, 0, nAsked, (nOptions & 1) ? 0 : -1, (nOptions & 2) != 0);
    Check(bMade == (image.GetData().GetLength() > 0));
    return 0;
}
