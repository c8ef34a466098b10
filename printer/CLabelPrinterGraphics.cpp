// The lines of blocks, circles and RFID commands, and the graphics the image rendering makes from
// image files, Base64 images and TrueType text.
#include <algorithm>

#include "CLabelPrinter.h"
#include "LabelGraphics.h"
#include "LabelValueRules.h"
#include "RegularFile.h"
#include "Trace.h"

using LabelValueRules::InRange;

// --- Blocks and circles ------------------------------------------------------------------------------

bool CLabelPrinter::drawBlock(int nX1, int nY1, int nX2, int nY2, const XStringA& strType, int nThickness)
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

bool CLabelPrinter::drawBlockByNumber(int nX1, int nY1, int nX2, int nY2, int nTypeNumber, int nThickness)
{
    static constexpr const char* kTypes[] = {"O", "E", "D", "S", "B"};
    return drawBlock(nX1, nY1, nX2, nY2, InRange(nTypeNumber, 0, 4) ? kTypes[nTypeNumber] : "O", nThickness);
}

bool CLabelPrinter::drawCircle(int nX, int nY, int nValue3, int nValue4)
{
    if (!InRange(nValue3, 1, 6) || !InRange(nValue4, 1, 4)) return false;
    XStringA strLine;
    strLine.Format("CD%d,%d,%d,%d\r\n", nX, nY, nValue3, nValue4);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawCircleClamped(int nX, int nY, int nValue3, int nValue4)
{
    return drawCircle(nX, nY, std::clamp(nValue3, 1, 6), std::clamp(nValue4, 1, 4));
}

// --- Rendered graphics ---------------------------------------------------------------------------------

bool CLabelPrinter::drawBitmapFile(const XStringA& strPath, int nX, int nY, int nWidth, bool bDither,
                                   bool bCompressed)
{
    // The path comes from a job: anything but a readable regular file of a sane size fails here at once
    // instead of holding the printer's worker in a read that may never end.
    XStringA strError;
    if (!CheckRegularFile(strPath, kMaxFileBytes, strError)) {
        TRACE_ERROR("CLabelPrinter::drawBitmapFile", "%@", strError);
        NoteProblem(LabelProblem::kFileUnreadable, strError);
        return false;
    }
    if (AppendBitmapFile(m_cmdBuffer, strPath, nX, nY, nWidth, bDither, bCompressed)) return true;
    NoteProblem(LabelProblem::kPictureUnreadable,
                strPath + ": not a picture that can be drawn at that width");
    return false;
}

bool CLabelPrinter::drawBitmap(const XStringA& strBase64, int nX, int nY, int nWidth, bool bDither)
{
    if (!strBase64.IsEmpty() && AppendBitmapBase64(m_cmdBuffer, strBase64, nX, nY, nWidth, bDither))
        return true;
    NoteProblem(LabelProblem::kPictureUnreadable,
                "the image is not a data URL of a picture that can be drawn at that width");
    return false;
}

bool CLabelPrinter::drawTrueTypeFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                     int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                     bool bCompressed, int nMethod)
{
    if (!InRange(nRotation, 0, 3) || strText.IsEmpty()) return false;
    return AppendTrueTypeText(m_cmdBuffer, strText, nX, nY, strFaceName, nSize, nRotation, bItalic, bBold,
                              bUnderline, bCompressed, nMethod);
}

bool CLabelPrinter::PrintTrueFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                  int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                  bool bCompressed)
{
    return drawTrueTypeFont(strText, nX, nY, strFaceName, nSize, std::clamp(nRotation, 0, 3), bItalic, bBold,
                            bUnderline, bCompressed, kTextMethodMeasured);
}

bool CLabelPrinter::PrintTrueFontLib(const XStringA& strText, int nX, int nY, const XStringA& strFaceName,
                                     int nSize, int nRotation, bool bItalic, bool bBold, bool bUnderline,
                                     bool bCompressed)
{
    return drawTrueTypeFont(strText, nX, nY, strFaceName, nSize, std::clamp(nRotation, 0, 3), bItalic, bBold,
                            bUnderline, bCompressed, kTextMethodPlain);
}

// --- RFID ----------------------------------------------------------------------------------------------

bool CLabelPrinter::RFIDSetup(int nValue1, int nValue2, int nValue3, int nValue4)
{
    XStringA strLine;
    strLine.Format(">RFS,%d,%d,%d,%d\r\n", nValue1, nValue2, nValue3, nValue4);
    return AppendLine(strLine);
}

bool CLabelPrinter::RFIDCalibration()
{
    return AppendLine(">RFCP\r\n");
}

bool CLabelPrinter::RFIDWrite(const XStringA& strDataType, int nValue2, int nValue3, const XStringA& strData)
{
    if (!strDataType.Equals("A") && !strDataType.Equals("H") && !strDataType.Equals("U")) return false;
    XStringA strLine;
    strLine.Format(">RFW,%@,%d,%d,'%@'\r\n", strDataType, nValue2, nValue3, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::RFIDWriteByNumber(int nTypeNumber, int nValue2, int nValue3, const XStringA& strData)
{
    static constexpr const char* kTypes[] = {"A", "H", "U"};
    if (!InRange(nTypeNumber, 1, 3)) return false;
    return RFIDWrite(kTypes[nTypeNumber - 1], nValue2, nValue3, strData);
}

bool CLabelPrinter::RFIDPassword(const XStringA& strText1, const XStringA& strText2, const XStringA& strText3,
                                 const XStringA& strText4)
{
    XStringA strLine;
    strLine.Format(">RFZ,'%@,%@,%@,%@'\r\n", strText1, strText2, strText3, strText4);
    return AppendLine(strLine);
}

bool CLabelPrinter::RFIDLock()
{
    return AppendLine(">RFLK\r\n");
}
