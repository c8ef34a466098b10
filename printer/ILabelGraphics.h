// The seam between the driver's graphic operations and the image rendering: the driver checks the
// arguments and appends what a rendering gives; the rendering turns an image file, Base64 image data or
// TrueType text into the bytes of one graphic command. Until a rendering is installed the graphic
// operations draw nothing and fail. Install before the controller threads start; Get is safe from any
// thread, and a rendering must be safe to call from several printers' threads at once.
#pragma once

#include "CZPNQueue.h"
#include "XStringA.h"

class ILabelGraphics
{
public:
    // A width that keeps the picture's own width.
    static constexpr int kKeepOwnWidth = -11;

    virtual ~ILabelGraphics() = default;

    // Each appends the graphic to out and returns true, or returns false with out unchanged.
    // nDitherMode below 0 reduces to two colours plainly, 0 and above dithers.
    virtual bool DrawFile(const XStringA& strPath, int nX, int nY, int nWidth, int nDitherMode,
                          bool bCompressed, CZPNQueue& out) = 0;
    // Base64 text of an image file, without a data-URL head; always compressed.
    virtual bool DrawBase64(const XStringA& strBase64, int nX, int nY, int nWidth, int nDitherMode,
                            CZPNQueue& out) = 0;
    // REQUIRES: 0 <= nRotation <= 3. nMethod 0 renders measured, any other value plain.
    virtual bool DrawText(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                          int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed,
                          int nMethod, CZPNQueue& out) = 0;

    // The rendering in use; one that draws nothing when none is installed.
    static ILabelGraphics& Get();
    // Installs a rendering (not owned; it must outlive its use); null goes back to drawing nothing.
    static void Install(ILabelGraphics* pGraphics);
};
