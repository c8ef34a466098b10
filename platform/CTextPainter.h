// Measures and draws one line of text in a named font at a pixel height, black on white, into the
// project's pixel buffer. A face the system does not have is replaced by the closest one fontconfig
// chooses. Needs the GUI runtime (GuiRuntime.h); then any thread, one object per thread.
#pragma once

#include <memory>

#include "CPixelBuffer.h"

class CTextPainter
{
public:
    // Text and face name are NUL-terminated UTF-16; nPixelHeight is the character height in pixels.
    CTextPainter(const char16_t* text, const char16_t* faceName, int nPixelHeight, bool bBold, bool bItalic,
                 bool bUnderline);
    ~CTextPainter();
    CTextPainter(const CTextPainter&) = delete;
    CTextPainter& operator=(const CTextPainter&) = delete;

    // False when there is no GUI runtime or the text is empty: nothing can be measured or drawn.
    bool IsReady() const;
    // The advance width of the whole text and the line height (ascent plus descent).
    void Measure(int& cx, int& cy) const;
    // The advance width of the last character alone.
    int MeasureLastCharacter() const;
    // Makes a white picture of the size and draws the text with its top at row 0 and its origin at
    // column 0; bOpaque paints the text's background white as well. False when the size is outside
    // the pixel buffer's limits.
    bool Draw(int nWidth, int nHeight, bool bOpaque, CPixelBuffer& out) const;

private:
    struct Font;
    std::unique_ptr<Font> m_pFont;
};
