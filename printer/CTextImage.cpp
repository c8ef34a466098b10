#include "CTextImage.h"

#include <memory>

#include "CTextPainter.h"
#include "Trace.h"

namespace {

// The plain method leaves this many rows under the text.
constexpr int kPlainExtraRows = 16;
// The measured width is one more than the last inked column, plus one.
constexpr int kMeasuredMargin = 2;

}  // namespace

CTextImage::CTextImage(const XStringA& text, const XStringA& faceName, int nSize, bool bItalic, bool bBold,
                       bool bUnderline)
    : m_strText(text),
      m_strFaceName(faceName),
      m_nSize(nSize),
      m_bItalic(bItalic),
      m_bBold(bBold),
      m_bUnderline(bUnderline)
{}

int CTextImage::PixelHeight(int nSize)
{
    // size x 96 / 72 = size x 4 / 3; adding a half before the floor rounds halves upwards.
    return static_cast<int>((static_cast<std::int64_t>(nSize) * 8 + 3) / 6);
}

namespace {

// The painter for a text image, or none (with a trace) when there is nothing to draw.
std::unique_ptr<CTextPainter> MakePainter(const XStringA& text, const XStringA& faceName, int nSize,
                                          bool bBold, bool bItalic, bool bUnderline)
{
    if (text.IsEmpty()) return nullptr;
    // Beyond the largest picture the font engine's own measures overflow; no such text fits anyway.
    if (nSize < 1 || CTextImage::PixelHeight(nSize) > CPixelBuffer::kMaxSide) {
        TRACE_ERROR("CTextImage::Render", "font size %d is out of range", nSize);
        return nullptr;
    }
    // The text is drawn here, so every character of the job's UTF-8 is drawn, not only the code page's.
    const char16_t* pText = text.ToWide(CodePage::Utf8);
    const char16_t* pFace = faceName.ToWide(CodePage::Utf8);
    if (pText == nullptr || pFace == nullptr) return nullptr;
    auto painter = std::make_unique<CTextPainter>(pText, pFace, CTextImage::PixelHeight(nSize), bBold,
                                                  bItalic, bUnderline);
    if (!painter->IsReady()) {
        TRACE_ERROR("CTextImage::Render", "no font renderer");
        return nullptr;
    }
    return painter;
}

// The last column, counted from the right, that holds a pixel other than white; columns at or beyond
// nInkLimit count as inked unread. -1 when none.
int LastInkedColumn(const CPixelBuffer& scratch, int nInkLimit)
{
    for (int x = scratch.GetWidth() - 1; x >= 0; --x) {
        if (x >= nInkLimit) return x;
        for (int y = 0; y < scratch.GetHeight(); ++y) {
            if ((scratch.Row(y)[x] & 0x00FFFFFFu) != 0x00FFFFFFu) return x;
        }
    }
    return -1;
}

// Draws the text on a white picture of the size; an error trace under the operation when it cannot.
bool DrawText(const CTextPainter& painter, const char* operation, int nWidth, int nHeight, bool bOpaque,
              CPixelBuffer& out)
{
    if (painter.Draw(nWidth, nHeight, bOpaque, out)) return true;
    TRACE_ERROR(operation, "text of %d x %d pixels cannot be drawn", nWidth, nHeight);
    return false;
}

}  // namespace

CPixelBuffer CTextImage::RenderMeasured() const
{
    CPixelBuffer picture;
    const auto painter = MakePainter(m_strText, m_strFaceName, m_nSize, m_bBold, m_bItalic, m_bUnderline);
    if (painter == nullptr) return picture;

    int cx = 0, cy = 0;
    painter->Measure(cx, cy);
    const int nLast = painter->MeasureLastCharacter();
    // The scratch picture has room for the last character's overhang; the scan trims it to the ink.
    int nInked = -1;
    if (cx + nLast > 0) {
        CPixelBuffer scratch;
        if (!DrawText(*painter, "CTextImage::RenderMeasured", cx + nLast, cy, false, scratch)) return picture;
        nInked = LastInkedColumn(scratch, cx);
    }
    DrawText(*painter, "CTextImage::RenderMeasured", nInked + kMeasuredMargin, cy, false, picture);
    return picture;
}

CPixelBuffer CTextImage::RenderPlain() const
{
    CPixelBuffer picture;
    const auto painter = MakePainter(m_strText, m_strFaceName, m_nSize, m_bBold, m_bItalic, m_bUnderline);
    if (painter == nullptr) return picture;

    int cx = 0, cy = 0;
    painter->Measure(cx, cy);
    // The extent leaves out an italic text's slant beyond its last advance: a height's worth covers it.
    const int nWidth = m_bItalic ? cx + cy : cx;
    DrawText(*painter, "CTextImage::RenderPlain", nWidth, cy + kPlainExtraRows, true, picture);
    return picture;
}
