// Renders a UTF-8 text in a named TrueType face into a black-on-white picture, by
// one of two methods: measured (trimmed to the inked width) or plain (the font's extent with room for
// italics and 16 rows more). Any thread once the GUI runtime is up; one object per text.
#pragma once

#include "CPixelBuffer.h"
#include "XStringA.h"

class CTextImage
{
public:
    // nSize is in points; the font's character height is round(nSize x 96 / 72) pixels.
    CTextImage(const XStringA& text, const XStringA& faceName, int nSize, bool bItalic, bool bBold,
               bool bUnderline);

    // Each returns the picture, or an empty one for an empty text, a size under 1 point or with a
    // character height over the pixel limit, or a picture too large, or no GUI runtime. Bytes that
    // are not UTF-8 draw as U+FFFD.
    CPixelBuffer RenderMeasured() const;
    CPixelBuffer RenderPlain() const;

    // The character height in pixels for a size in points, halves rounded upwards.
    static int PixelHeight(int nSize);

private:
    XStringA m_strText;
    XStringA m_strFaceName;
    int m_nSize;
    bool m_bItalic;
    bool m_bBold;
    bool m_bUnderline;
};
