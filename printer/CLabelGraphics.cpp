// The lines of blocks and circles, and the graphics the image rendering makes from image files, Base64
// images and TrueType text. The traces keep the driver's name, CLabelPrinter, under which the trace files
// have always shown them.
#include "CLabelGraphics.h"

#include <algorithm>
#include <vector>

#include "LabelGraphics.h"
#include "LabelValueRules.h"
#include "SecureWipe.h"
#include "Trace.h"

using LabelValueRules::InRange;

CLabelGraphics::CLabelGraphics(CZPNQueue& cmdBuffer, CLabelConnection& connection)
    : m_cmdBuffer(cmdBuffer), m_connection(connection)
{}

bool CLabelGraphics::AppendLine(const XStringA& strLine)
{
    return m_cmdBuffer.AppendString(strLine) > 0;
}

// --- Blocks and circles ------------------------------------------------------------------------------

bool CLabelGraphics::drawBlock(int nX1, int nY1, int nX2, int nY2, const XStringA& strType, int nThickness)
{
    XStringA strLine;
    if (strType.Equals("S") || strType.Equals("B")) {
        strLine.Format("BD%d,%d,%d,%d,%@,%d\r\n", nX1, nY1, nX2, nY2, strType, nThickness);
    } else if (strType.Equals("O") || strType.Equals("E") || strType.Equals("D")) {
        // Outline, erase and diagonal blocks take no thickness.
        strLine.Format("BD%d,%d,%d,%d,%@\r\n", nX1, nY1, nX2, nY2, strType);
    } else {
        return false;
    }
    return AppendLine(strLine);
}

bool CLabelGraphics::drawBlockByNumber(int nX1, int nY1, int nX2, int nY2, int nTypeNumber, int nThickness)
{
    static constexpr const char* kTypes[] = {"O", "E", "D", "S", "B"};
    return drawBlock(nX1, nY1, nX2, nY2, InRange(nTypeNumber, 0, 4) ? kTypes[nTypeNumber] : "O", nThickness);
}

bool CLabelGraphics::drawCircle(int nX, int nY, int nSize, int nThickness)
{
    if (!InRange(nSize, 1, 6) || !InRange(nThickness, 1, 4)) return false;
    XStringA strLine;
    strLine.Format("CD%d,%d,%d,%d\r\n", nX, nY, nSize, nThickness);
    return AppendLine(strLine);
}

bool CLabelGraphics::drawCircleClamped(int nX, int nY, int nSize, int nThickness)
{
    return drawCircle(nX, nY, std::clamp(nSize, 1, 6), std::clamp(nThickness, 1, 4));
}

// --- Rendered graphics ---------------------------------------------------------------------------------

bool CLabelGraphics::drawBitmapFile(const CFileFolders& folders, const XStringA& strPath, int nX, int nY,
                                    int nWidth, bool bDither, bool bCompressed)
{
    // The picture is decoded from the bytes that were checked, never opened a second time by name.
    std::vector<unsigned char> bytes;
    if (!m_connection.ReadJobFile(folders, strPath, bytes)) return false;
    const bool bDrawn = AppendBitmapBytes(m_cmdBuffer, bytes, nX, nY, nWidth, bDither, bCompressed);
    SecureWipe(bytes.data(), bytes.size());
    if (bDrawn) return true;
    m_connection.NoteProblem(LabelProblem::kPictureUnreadable,
                             strPath + ": not a picture that can be drawn at that width");
    return false;
}

bool CLabelGraphics::drawBitmap(const XStringA& strBase64, int nX, int nY, int nWidth, bool bDither)
{
    if (!strBase64.IsEmpty() && AppendBitmapBase64(m_cmdBuffer, strBase64, nX, nY, nWidth, bDither))
        return true;
    m_connection.NoteProblem(LabelProblem::kPictureUnreadable,
                             "the image is not a data URL of a picture that can be drawn at that width");
    return false;
}

bool CLabelGraphics::drawTrueTypeFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                      int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                      bool bCompressed, int nMethod)
{
    if (!InRange(nRotation, 0, 3) || strText.IsEmpty()) return false;
    return AppendTrueTypeText(m_cmdBuffer, strText, nX, nY, strFaceName, nSize, nRotation, bItalic, bBold,
                              bUnderline, bCompressed, nMethod);
}

bool CLabelGraphics::PrintTrueFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                   int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                   bool bCompressed)
{
    return drawTrueTypeFont(strText, nX, nY, strFaceName, nSize, std::clamp(nRotation, 0, 3), bItalic, bBold,
                            bUnderline, bCompressed, kTextMethodMeasured);
}

bool CLabelGraphics::PrintTrueFontLib(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                      int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                      bool bCompressed)
{
    return drawTrueTypeFont(strText, nX, nY, strFaceName, nSize, std::clamp(nRotation, 0, 3), bItalic, bBold,
                            bUnderline, bCompressed, kTextMethodPlain);
}
