// The lines of the texts in the printer's own fonts, the one-dimensional barcodes, the two-dimensional
// symbols and the postal symbols. The traces keep the driver's name, CLabelPrinter, under which the trace
// files have always shown them.
#include "CLabelTextAndSymbols.h"

#include <algorithm>

#include "LabelValueRules.h"
#include "QrCodeText.h"
#include "Trace.h"

using LabelValueRules::FlagDigit;
using LabelValueRules::InRange;
using LabelValueRules::IsOneOf;

namespace {

// True when the data fits; otherwise the refusal is traced under the operation's name.
bool DataFits(const XStringA& strData, int nLimit, const char* pszOperation)
{
    if (strData.GetLength() <= nLimit) return true;
    TRACE(pszOperation, "THE SIZE OF DATA TO PRINT IS BIGGER THAN %d.", nLimit);
    return false;
}

// A value outside [nLow, nHigh] is replaced by nDefault.
int InRangeOr(int nValue, int nLow, int nHigh, int nDefault)
{
    return InRange(nValue, nLow, nHigh) ? nValue : nDefault;
}

// A device font is a digit, a letter from "a" to "j" or a capital letter: the first byte decides.
bool IsDeviceFont(const XStringA& strFont)
{
    if (strFont.IsEmpty()) return false;
    const char c = strFont.GetBuffer()[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'j') || (c >= 'A' && c <= 'Z');
}

}  // namespace

CLabelTextAndSymbols::CLabelTextAndSymbols(CZPNQueue& cmdBuffer) : m_cmdBuffer(cmdBuffer)
{}

bool CLabelTextAndSymbols::AppendLine(const XStringA& strLine)
{
    return m_cmdBuffer.AppendString(strLine) > 0;
}

// --- Device-font and vector-font texts --------------------------------------------------------------

bool CLabelTextAndSymbols::drawDeviceFont(const XStringA& strText, int nX, int nY, const XStringA& strFont,
                                          int nHMultiple, int nVMultiple, int nRotation, bool bReverse,
                                          bool bBold, int nAlignment)
{
    if (!InRange(nHMultiple, 1, 9) || !InRange(nVMultiple, 1, 9) || !InRange(nRotation, 0, 3) ||
        !InRange(nAlignment, 0, 2) || !IsDeviceFont(strFont))
        return false;
    static constexpr const char* kAlignments[] = {"F,", "L,", "R,"};
    XStringA strLine;
    strLine.Format("T%d,%d,%@,%d,%d,0,%d,", nX, nY, strFont, nHMultiple, nVMultiple, nRotation);
    strLine.Append(bReverse ? "R," : "N,");
    strLine.Append(bBold ? "B," : "N,");
    strLine.Append(kAlignments[nAlignment]);
    strLine.AppendFormat("'%@'\r\n", strText);
    TRACE("CLabelPrinter::drawDeviceFont", "%@", strLine);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawDeviceFontByNumber(int nX, int nY, int nFontNumber, int nHMultiple,
                                                  int nVMultiple, int nRotation, bool bBold,
                                                  const XStringA& strText)
{
    // 0-9 stand for their digit; any other number is the code of the font's letter.
    const char chFont =
        InRange(nFontNumber, 0, 9) ? static_cast<char>('0' + nFontNumber) : static_cast<char>(nFontNumber);
    return drawDeviceFont(strText, nX, nY, XStringA(chFont), nHMultiple, nVMultiple, nRotation, false, bBold,
                          0);
}

bool CLabelTextAndSymbols::drawVectorFont(const XStringA& strText, int nX, int nY, const XStringA& strFont,
                                          int nWidth, int nHeight, const XStringA& strSpacing, bool bBold,
                                          bool bReverse, bool bItalic, int nRotation,
                                          const XStringA& strAlignment, int nDirection)
{
    if (!IsOneOf(strFont, {"U", "K", "B", "G", "J", "a", "b"}) || !IsOneOf(strAlignment, {"L", "R", "C"}) ||
        !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("V%d,%d,%@,%d,%d,%@,", nX, nY, strFont, nWidth, nHeight, strSpacing);
    strLine.Append(bBold ? "B," : "N,");
    strLine.Append(bReverse ? "R," : "N,");
    strLine.Append(bItalic ? "I," : "N,");
    strLine.AppendFormat("%d,%@,%d,'%@'\r\n", nRotation, strAlignment, nDirection, strText);
    TRACE("CLabelPrinter::drawVectorFont", "%@", strLine);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawVectorFontByNumber(const XStringA& strText, int nX, int nY,
                                                  const XStringA& strFont, int nWidth, int nHeight,
                                                  const XStringA& strSpacing, bool bBold, bool bReverse,
                                                  bool bItalic, int nRotation, int nAlignment, int nDirection)
{
    static constexpr const char* kAlignments[] = {"L", "R", "C"};
    if (!InRange(nAlignment, 0, 2)) return false;
    return drawVectorFont(strText, nX, nY, strFont, nWidth, nHeight, strSpacing, bBold, bReverse, bItalic,
                          nRotation, kAlignments[nAlignment], nDirection);
}

// --- One-dimensional barcodes ------------------------------------------------------------------------

bool CLabelTextAndSymbols::draw1DBarcode(const XStringA& strData, int nX, int nY, int nType, int nNarrowWidth,
                                         int nWideWidth, int nHeight, int nRotation, int nReadableText)
{
    if (!DataFits(strData, kMax1DData, "CLabelPrinter::draw1DBarcode")) return false;
    if (!InRange(nType, 0, 16) || !InRange(nRotation, 0, 3) || !InRange(nReadableText, 0, 8)) return false;
    XStringA strLine;
    strLine.Format("B1%d,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nType, nNarrowWidth, nWideWidth, nHeight,
                   nRotation, nReadableText, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::draw1DBarcodeClamped(const XStringA& strData, int nX, int nY, int nType,
                                                int nNarrowWidth, int nWideWidth, int nHeight, int nRotation,
                                                int nReadableText)
{
    if (!InRange(nType, 0, 16)) return false;
    return draw1DBarcode(strData, nX, nY, nType, nNarrowWidth, nWideWidth, nHeight,
                         std::clamp(nRotation, 0, 3), std::clamp(nReadableText, 0, 8));
}

// --- Two-dimensional symbols -------------------------------------------------------------------------

bool CLabelTextAndSymbols::drawPDF417(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns,
                                      int nEccLevel, int nCompression, int nTruncate, int nReadableText,
                                      int nModuleWidth, int nBarHeight, int nRotation)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawPDF417")) return false;
    if (!InRange(nMaxRows, 3, 90) || !InRange(nMaxColumns, 1, 30) || !InRange(nEccLevel, 0, 8) ||
        !InRange(nCompression, 0, 2) || !InRange(nReadableText, 0, 1) || !InRange(nModuleWidth, 2, 9) ||
        !InRange(nBarHeight, 4, 99) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,P,%d,%d,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nMaxRows, nMaxColumns, nEccLevel,
                   nCompression, nTruncate == 1 ? 1 : 0, nReadableText, nModuleWidth, nBarHeight, nRotation,
                   strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawPDF417Clamped(const XStringA& strData, int nX, int nY, int nMaxRows,
                                             int nMaxColumns, int nEccLevel, int nCompression, int nTruncate,
                                             int nReadableText, int nModuleWidth, int nBarHeight,
                                             int nRotation)
{
    return drawPDF417(strData, nX, nY, InRangeOr(nMaxRows, 3, 90, 30), InRangeOr(nMaxColumns, 1, 30, 5),
                      InRangeOr(nEccLevel, 0, 8, 0), InRangeOr(nCompression, 0, 2, 0), nTruncate == 1 ? 1 : 0,
                      InRangeOr(nReadableText, 0, 1, 1), InRangeOr(nModuleWidth, 2, 9, 3),
                      InRangeOr(nBarHeight, 4, 99, 10), InRangeOr(nRotation, 0, 3, 0));
}

bool CLabelTextAndSymbols::drawQRCode(const XStringA& strData, int nX, int nY, int nModel,
                                      const XStringA& strLevel, int nModuleSize, int nRotation)
{
    const bool bLevel =
        strLevel.Equals("L") || strLevel.Equals("M") || strLevel.Equals("Q") || strLevel.Equals("H");
    if (!bLevel || !InRange(nModel, 0, 1) || !InRange(nModuleSize, 0, 9) || !InRange(nRotation, 0, 3))
        return false;
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawQRCode")) return false;
    const XStringA strUtf8 = QrCodeText::FromSystemText(strData);
    XStringA strLine;
    strLine.Format("B2%d,%d,Q,%d,%s,%d,%d,'%s'\r\n", nX, nY, nModel + 1, strLevel.GetBuffer(), nModuleSize,
                   nRotation, strUtf8.GetBuffer());
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::PrintQRCode(int nX, int nY, int nModel, int nLevel, int nModuleSize, int nRotation,
                                       const XStringA& strData)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::PrintQRCode")) return false;
    static constexpr char kLevels[] = {'M', 'Q', 'H'};
    const char chLevel = InRange(nLevel, 2, 4) ? kLevels[nLevel - 2] : 'L';
    const XStringA strUtf8 = QrCodeText::FromSystemText(strData);
    XStringA strLine;
    strLine.Format("B2%d,%d,Q,%d,%c,%d,%d,'%s'\r\n", nX, nY, (nModel == 1 || nModel == 2) ? nModel : 2,
                   chLevel, nModuleSize <= 0 ? 4 : nModuleSize, InRangeOr(nRotation, 0, 3, 0),
                   strUtf8.GetBuffer());
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawDataMatrix(const XStringA& strData, int nX, int nY, int nModuleSize,
                                          int nRotation)
{
    if (!InRange(nModuleSize, 1, 4) || !InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,D,%d,N,%d,'%@'\r\n", nX, nY, nModuleSize, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawMaxiCode(const XStringA& strData, int nX, int nY, int nMode)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawMaxiCode")) return false;
    if (!InRange(nMode, 0, 4)) return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,M,%d,'%@'\r\n", nX, nY, nMode, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawAztec(const XStringA& strData, int nX, int nY, int nModuleSize,
                                     bool bExtendedChannel, int nErrorControl, bool bMenuSymbol,
                                     int nAppendCount, int nAppendIndex, int nRotation)
{
    if (!InRange(nModuleSize, 1, 10) || !InRange(nErrorControl, 0, 300) || !InRange(nAppendCount, 1, 26) ||
        !InRange(nAppendIndex, 0, 24) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,A,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nModuleSize,
                   FlagDigit(bExtendedChannel), nErrorControl, FlagDigit(bMenuSymbol), nAppendCount,
                   nAppendIndex, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawCode49(const XStringA& strData, int nX, int nY, int nNarrowWidth,
                                      int nWideWidth, int nHeight, int nReadableText, int nStartMode,
                                      int nRotation)
{
    if (!InRange(nReadableText, 0, 3) || !InRange(nStartMode, 0, 7) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,F,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nNarrowWidth, nWideWidth, nHeight,
                   nReadableText, nStartMode, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawCODABLOCK(const XStringA& strData, int nX, int nY, int nNarrowWidth,
                                         int nWideWidth, int nHeight, bool bSecurityCheck, int nColumns,
                                         const XStringA& strMode, int nRows)
{
    if (!InRange(nColumns, 2, 62)) return false;
    if (strMode.Equals("A")) {
        if (!InRange(nRows, 1, 18)) return false;
    } else if (strMode.Equals("E") || strMode.Equals("F")) {
        if (!InRange(nRows, 2, 4)) return false;
    } else {
        return false;
    }
    XStringA strLine;
    strLine.Format("B2%d,%d,C,%d,%d,%d,%d,%d,%@,%d,0,'%@'\r\n", nX, nY, nNarrowWidth, nWideWidth, nHeight,
                   FlagDigit(bSecurityCheck), nColumns, strMode, nRows, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawMicroPDF(const XStringA& strData, int nX, int nY, int nModuleWidth,
                                        int nBarHeight, int nVersion, int nRotation)
{
    if (!InRange(nModuleWidth, 2, 8) || !InRange(nBarHeight, 1, 99) || !InRange(nVersion, 0, 33) ||
        !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,B,%d,%d,%d,%d,'%@'\r\n", nX, nY, nModuleWidth, nBarHeight, nVersion, nRotation,
                   strData);
    return AppendLine(strLine);
}

// --- Postal and other linear symbols -----------------------------------------------------------------

bool CLabelTextAndSymbols::drawIMB(const XStringA& strData, int nX, int nY, int nRotation, bool bReadableText)
{
    if (!InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,I,%d,%d,'%@'\r\n", nX, nY, nRotation, FlagDigit(bReadableText), strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawMSIBarcode(const XStringA& strData, int nX, int nY, int nNarrowWidth,
                                          int nWideWidth, int nHeight, int nRotation, bool bReadableText,
                                          int nCheckDigits, int nCheckDigitInText)
{
    if (!InRange(nRotation, 0, 3) || !InRange(nCheckDigits, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,M,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nNarrowWidth, nWideWidth, nHeight,
                   nRotation, FlagDigit(bReadableText), nCheckDigits, InRangeOr(nCheckDigitInText, 0, 1, 0),
                   strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawPlesseyBarcode(const XStringA& strData, int nX, int nY, int nNarrowWidth,
                                              int nWideWidth, int nHeight, bool bReadableText, int nRotation,
                                              int nCheckDigits)
{
    if (!InRange(nRotation, 0, 3) || !InRange(nCheckDigits, 0, 2)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,P,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nNarrowWidth, nWideWidth, nHeight,
                   FlagDigit(bReadableText), nRotation, nCheckDigits, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawTLC39Barcode(const XStringA& strData, int nX, int nY, int nNarrowWidth,
                                            int nWideWidth, int nHeight, int nPdfRowHeight,
                                            int nPdfModuleWidth, int nRotation)
{
    if (!InRange(nPdfRowHeight, 1, 255) || !InRange(nPdfModuleWidth, 1, 10) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,T,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nNarrowWidth, nWideWidth, nHeight,
                   nPdfRowHeight, nPdfModuleWidth, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelTextAndSymbols::drawRSSBarcode(const XStringA& strData, int nX, int nY, int nType,
                                          int nModuleWidth, int nSeparatorHeight, int nHeight,
                                          int nSegmentWidth, int nRotation)
{
    if (!InRange(nType, 0, 11) || !InRange(nModuleWidth, 1, 10) || !InRange(nSeparatorHeight, 1, 2) ||
        !InRange(nSegmentWidth, 0, 22) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,R,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nType, nModuleWidth, nSeparatorHeight,
                   nHeight, nSegmentWidth, nRotation, strData);
    return AppendLine(strLine);
}
