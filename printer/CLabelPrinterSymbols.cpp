// The lines of the one-dimensional barcodes, the two-dimensional symbols and the postal symbols.
#include <algorithm>

#include "CLabelPrinter.h"
#include "LabelValueRules.h"
#include "QrCodeText.h"
#include "Trace.h"

using LabelValueRules::FlagDigit;
using LabelValueRules::InRange;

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

}  // namespace

// --- One-dimensional barcodes ------------------------------------------------------------------------

bool CLabelPrinter::draw1DBarcode(const XStringA& strData, int nX, int nY, int nType, int nValue4,
                                  int nValue5, int nValue6, int nRotation, int nValue8)
{
    if (!DataFits(strData, kMax1DData, "CLabelPrinter::draw1DBarcode")) return false;
    if (!InRange(nType, 0, 16) || !InRange(nRotation, 0, 3) || !InRange(nValue8, 0, 8)) return false;
    XStringA strLine;
    strLine.Format("B1%d,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nType, nValue4, nValue5, nValue6, nRotation,
                   nValue8, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::draw1DBarcodeClamped(const XStringA& strData, int nX, int nY, int nType, int nValue4,
                                         int nValue5, int nValue6, int nRotation, int nValue8)
{
    if (!InRange(nType, 0, 16)) return false;
    return draw1DBarcode(strData, nX, nY, nType, nValue4, nValue5, nValue6, std::clamp(nRotation, 0, 3),
                         std::clamp(nValue8, 0, 8));
}

// --- Two-dimensional symbols -------------------------------------------------------------------------

bool CLabelPrinter::drawPDF417(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns,
                               int nEccLevel, int nValue6, int nValue7, int nValue8, int nValue9,
                               int nValue10, int nRotation)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawPDF417")) return false;
    if (!InRange(nMaxRows, 3, 90) || !InRange(nMaxColumns, 1, 30) || !InRange(nEccLevel, 0, 8) ||
        !InRange(nValue6, 0, 2) || !InRange(nValue8, 0, 1) || !InRange(nValue9, 2, 9) ||
        !InRange(nValue10, 4, 99) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,P,%d,%d,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nMaxRows, nMaxColumns, nEccLevel,
                   nValue6, nValue7 == 1 ? 1 : 0, nValue8, nValue9, nValue10, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawPDF417Clamped(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns,
                                      int nEccLevel, int nValue6, int nValue7, int nValue8, int nValue9,
                                      int nValue10, int nRotation)
{
    return drawPDF417(strData, nX, nY, InRangeOr(nMaxRows, 3, 90, 30), InRangeOr(nMaxColumns, 1, 30, 5),
                      InRangeOr(nEccLevel, 0, 8, 0), InRangeOr(nValue6, 0, 2, 0), nValue7 == 1 ? 1 : 0,
                      InRangeOr(nValue8, 0, 1, 1), InRangeOr(nValue9, 2, 9, 3),
                      InRangeOr(nValue10, 4, 99, 10), InRangeOr(nRotation, 0, 3, 0));
}

bool CLabelPrinter::drawQRCode(const XStringA& strData, int nX, int nY, int nModel, const XStringA& strLevel,
                               int nSize, int nRotation)
{
    const bool bLevel =
        strLevel.Equals("L") || strLevel.Equals("M") || strLevel.Equals("Q") || strLevel.Equals("H");
    if (!bLevel || !InRange(nModel, 0, 1) || !InRange(nSize, 0, 9) || !InRange(nRotation, 0, 3)) return false;
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawQRCode")) return false;
    const XStringA strUtf8 = QrCodeText::FromSystemText(strData);
    XStringA strLine;
    strLine.Format("B2%d,%d,Q,%d,%s,%d,%d,'%s'\r\n", nX, nY, nModel + 1, strLevel.GetBuffer(), nSize,
                   nRotation, strUtf8.GetBuffer());
    return AppendLine(strLine);
}

bool CLabelPrinter::PrintQRCode(int nX, int nY, int nModel, int nLevelNumber, int nSize, int nRotation,
                                const XStringA& strData)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::PrintQRCode")) return false;
    static constexpr char kLevels[] = {'M', 'Q', 'H'};
    const char chLevel = InRange(nLevelNumber, 2, 4) ? kLevels[nLevelNumber - 2] : 'L';
    const XStringA strUtf8 = QrCodeText::FromSystemText(strData);
    XStringA strLine;
    strLine.Format("B2%d,%d,Q,%d,%c,%d,%d,'%s'\r\n", nX, nY, (nModel == 1 || nModel == 2) ? nModel : 2,
                   chLevel, nSize <= 0 ? 4 : nSize, InRangeOr(nRotation, 0, 3, 0), strUtf8.GetBuffer());
    return AppendLine(strLine);
}

bool CLabelPrinter::drawDataMatrix(const XStringA& strData, int nX, int nY, int nSize, int nRotation)
{
    if (!InRange(nSize, 1, 4) || !InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,D,%d,N,%d,'%@'\r\n", nX, nY, nSize, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawMaxiCode(const XStringA& strData, int nX, int nY, int nMode)
{
    if (!DataFits(strData, kMax2DData, "CLabelPrinter::drawMaxiCode")) return false;
    if (!InRange(nMode, 0, 4)) return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,M,%d,'%@'\r\n", nX, nY, nMode, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawAztec(const XStringA& strData, int nX, int nY, int nValue3, bool bFlag4, int nValue5,
                              bool bFlag6, int nValue7, int nValue8, int nRotation)
{
    if (!InRange(nValue3, 1, 10) || !InRange(nValue5, 0, 300) || !InRange(nValue7, 1, 26) ||
        !InRange(nValue8, 0, 24) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,A,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, FlagDigit(bFlag4), nValue5,
                   FlagDigit(bFlag6), nValue7, nValue8, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawCode49(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                               int nValue6, int nValue7, int nRotation)
{
    if (!InRange(nValue6, 0, 3) || !InRange(nValue7, 0, 7) || !InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,F,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5, nValue6,
                   nValue7, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawCODABLOCK(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                  int nValue5, bool bFlag6, int nValue7, const XStringA& strMode,
                                  int nModeValue)
{
    if (!InRange(nValue7, 2, 62)) return false;
    if (strMode.Equals("A")) {
        if (!InRange(nModeValue, 1, 18)) return false;
    } else if (strMode.Equals("E") || strMode.Equals("F")) {
        if (!InRange(nModeValue, 2, 4)) return false;
    } else {
        return false;
    }
    XStringA strLine;
    strLine.Format("B2%d,%d,C,%d,%d,%d,%d,%d,%@,%d,0,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5,
                   FlagDigit(bFlag6), nValue7, strMode, nModeValue, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawMicroPDF(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                 int nValue5, int nRotation)
{
    if (!InRange(nValue3, 2, 8) || !InRange(nValue4, 1, 99) || !InRange(nValue5, 0, 33) ||
        !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B2%d,%d,B,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5, nRotation, strData);
    return AppendLine(strLine);
}

// --- Postal and other linear symbols -----------------------------------------------------------------

bool CLabelPrinter::drawIMB(const XStringA& strData, int nX, int nY, int nRotation, bool bFlag4)
{
    if (!InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,I,%d,%d,'%@'\r\n", nX, nY, nRotation, FlagDigit(bFlag4), strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawMSIBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                   int nValue5, int nRotation, bool bFlag7, int nValue8, int nValue9)
{
    if (!InRange(nRotation, 0, 3) || !InRange(nValue8, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,M,%d,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5, nRotation,
                   FlagDigit(bFlag7), nValue8, InRangeOr(nValue9, 0, 1, 0), strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawPlesseyBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                       int nValue5, bool bFlag6, int nRotation, int nValue8)
{
    if (!InRange(nRotation, 0, 3) || !InRange(nValue8, 0, 2)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,P,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5,
                   FlagDigit(bFlag6), nRotation, nValue8, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawTLC39Barcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                     int nValue5, int nValue6, int nValue7, int nRotation)
{
    if (!InRange(nValue6, 1, 255) || !InRange(nValue7, 1, 10) || !InRange(nRotation, 0, 3)) return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,T,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5, nValue6,
                   nValue7, nRotation, strData);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawRSSBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4,
                                   int nValue5, int nValue6, int nValue7, int nRotation)
{
    if (!InRange(nValue3, 0, 11) || !InRange(nValue4, 1, 10) || !InRange(nValue5, 1, 2) ||
        !InRange(nValue7, 0, 22) || !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    strLine.Format("B3%d,%d,R,%d,%d,%d,%d,%d,%d,'%@'\r\n", nX, nY, nValue3, nValue4, nValue5, nValue6,
                   nValue7, nRotation, strData);
    return AppendLine(strLine);
}
