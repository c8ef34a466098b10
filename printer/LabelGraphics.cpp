#include "LabelGraphics.h"

#include <climits>
#include <vector>

#include "Base64Decoder.h"
#include "CLabelImage.h"
#include "CTextImage.h"

namespace {

constexpr int kDitherFloydSteinberg = 0;
constexpr int kDitherNone = -1;

bool AppendMade(CZPNQueue& commands, const CLabelImage& image)
{
    return image.GetData().GetLength() > 0 && commands.AppendQueue(image.GetData()) > 0;
}

}  // namespace

bool AppendBitmapBytes(CZPNQueue& commands, const std::vector<unsigned char>& bytes, int x, int y, int nWidth,
                       bool bDither, bool bCompressed)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
    CLabelImage image;
    if (!image.LoadFromMemory(bytes.data(), static_cast<int>(bytes.size()))) return false;
    if (!image.MakeGraphic(x, y, nWidth, bDither ? kDitherFloydSteinberg : kDitherNone, bCompressed))
        return false;
    return AppendMade(commands, image);
}

bool AppendBitmapBase64(CZPNQueue& commands, const XStringA& base64, int x, int y, int nWidth, bool bDither)
{
    std::vector<unsigned char> bytes;
    const int nLength = DecodeBase64(base64, bytes);
    if (nLength == 0) return false;
    bytes.resize(static_cast<std::size_t>(nLength));
    return AppendBitmapBytes(commands, bytes, x, y, nWidth, bDither, true);
}

bool AppendTrueTypeText(CZPNQueue& commands, const XStringA& text, int x, int y, const XStringA& faceName,
                        int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed,
                        int nMethod)
{
    if (nRotation < 0 || nRotation > 3) return false;
    const CTextImage textImage(text, faceName, nSize, bItalic, bBold, bUnderline);
    CLabelImage image;
    if (!image.LoadFromBitmap(nMethod == kTextMethodPlain ? textImage.RenderPlain()
                                                          : textImage.RenderMeasured()))
        return false;
    if (!image.MakeTextGraphic(nRotation, x, y, bCompressed)) return false;
    return AppendMade(commands, image);
}
