#include "CLabelImage.h"

#include "GraphicEncoder.h"
#include "ImageGeometry.h"
#include "ImageThresholds.h"
#include "Trace.h"

namespace {

// The adaptive threshold's box size, bias and balance between the box's and the whole picture's.
constexpr int kThresholdBox = 64;
constexpr int kThresholdBias = 0;
constexpr double kThresholdBalance = 0.5;
// Only white is blank in a text picture.
constexpr int kTextThreshold = 255;

}  // namespace

bool CLabelImage::ScaledSize(int nWidth, std::int64_t& nNewWidth, std::int64_t& nNewHeight) const
{
    if (nWidth == kOwnWidth || nWidth == GetWidth()) return false;
    // The scale and both products in double precision, truncated: 61 dots of 7 pixels give 60.
    const double dScale = static_cast<double>(nWidth) / GetWidth();
    nNewWidth = static_cast<std::int64_t>(dScale * GetWidth());
    nNewHeight = static_cast<std::int64_t>(dScale * GetHeight());
    return nNewWidth != kOwnWidth && nNewWidth != GetWidth();
}

bool CLabelImage::MakeGraphic(int x, int y, int nWidth, int nDitherMode, bool bCompressed)
{
    if (!IsLoaded()) return false;
    std::int64_t nNewWidth = 0, nNewHeight = 0;
    if (ScaledSize(nWidth, nNewWidth, nNewHeight)) {
        if (!CPixelBuffer::FitsLimits(nNewWidth, nNewHeight) ||
            !ResampleNearest(Picture(), static_cast<int>(nNewWidth), static_cast<int>(nNewHeight))) {
            TRACE_ERROR("CLabelImage::MakeGraphic", "width %d cannot be drawn from a picture %d x %d", nWidth,
                        GetWidth(), GetHeight());
            return false;
        }
        UpdateSize();
    }

    CPixelBuffer& picture = Picture();
    if (picture.GetBitsPerPixel() > 1 && !picture.HasAlpha()) {
        if (nDitherMode < 0) {
            ReduceToBlackWhite(picture);
        } else if (!DitherFloydSteinberg(picture)) {
            return false;
        }
    }

    int nThreshold = 0;
    if (picture.HasAlpha()) {
        nThreshold = OptimalThreshold(picture);
    } else {
        nThreshold = AdaptiveThreshold(picture, kThresholdBox, kThresholdBias, kThresholdBalance) ? 1 : 0;
    }
    return AppendGraphic(m_data, picture, x, y, nThreshold, bCompressed);
}

bool CLabelImage::MakeTextGraphic(int nRotation, int x, int y, bool bCompressed)
{
    if (!IsLoaded() || nRotation < 0 || nRotation > 3) return false;
    if (!RotateQuarterTurns(Picture(), nRotation)) return false;
    UpdateSize();
    return AppendGraphic(m_data, Picture(), x, y, kTextThreshold, bCompressed);
}
