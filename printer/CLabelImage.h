// Turns a loaded picture into the printer's bitmap graphic command: resampling to the asked width,
// reduction to black and white, thresholds and packing for pictures; turning and packing for rendered
// texts. The command bytes collect in the command builder's buffer (GetData), from which the driver
// appends them to its command buffer. One thread at a time; one object per graphic.
#pragma once

#include "CZPNDeviceLanguage.h"
#include "CZPNImage.h"

class CLabelImage : public CZPNImage, public CZPNDeviceLanguage
{
public:
    // The width that keeps the picture's own width.
    static constexpr int kOwnWidth = -11;

    // Encodes the loaded picture at (x, y): resampled so that it is nWidth dots wide (kOwnWidth keeps
    // its width), reduced to black and white without (nDitherMode < 0) or with Floyd-Steinberg error
    // diffusion (0 and above) unless it has alpha, then packed with its threshold. False, with nothing
    // added, when no picture is loaded or the asked width gives an empty or too large picture.
    bool MakeGraphic(int x, int y, int nWidth, int nDitherMode, bool bCompressed);
    // Encodes a loaded text picture at (x, y), first turned: 1 a quarter turn clockwise (its top to the
    // right), 2 upside down, 3 a quarter turn counter-clockwise, 0 not turned. Only white is blank.
    // False, with nothing added, when no picture is loaded or the rotation is not 0-3.
    bool MakeTextGraphic(int nRotation, int x, int y, bool bCompressed);

private:
    // The new size for a width request; false when the request keeps the size.
    bool ScaledSize(int nWidth, std::int64_t& nNewWidth, std::int64_t& nNewHeight) const;
};
