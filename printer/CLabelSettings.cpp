// The setting lines of a label (speed, darkness, media, margins, cutter, character set and the blocks
// that set several at once) and the RFID lines.
#include "CLabelSettings.h"

#include <algorithm>

#include "AutoCutSetting.h"
#include "CZPNDeviceInfo.h"
#include "LabelValueRules.h"

using LabelValueRules::InRange;
using LabelValueRules::IsOneOf;

namespace {

// The orientation line that ends both setting blocks.
void AppendOrientation(XStringA& strLines, int nOrientation)
{
    strLines.Append(nOrientation == 1 ? "SOB\r\n" : "SOT\r\n");
}

}  // namespace

CLabelSettings::CLabelSettings(CZPNQueue& cmdBuffer, const CLabelConnection& connection)
    : m_cmdBuffer(cmdBuffer), m_connection(connection)
{}

bool CLabelSettings::AppendLine(const XStringA& strLine)
{
    return m_cmdBuffer.AppendString(strLine) > 0;
}

// --- Settings ------------------------------------------------------------------------------------------

bool CLabelSettings::setSpeed(int nSpeed)
{
    if (!InRange(nSpeed, 0, 30)) return false;
    XStringA strLine;
    strLine.Format("SS%d\r\n", nSpeed);
    return AppendLine(strLine);
}

bool CLabelSettings::setDensity(int nDensity)
{
    if (!InRange(nDensity, 0, 20)) return false;
    XStringA strLine;
    strLine.Format("SD%d\r\n", nDensity);
    return AppendLine(strLine);
}

bool CLabelSettings::setWidth(int nWidth)
{
    if (m_connection.GetModel() == nullptr || nWidth < 1 || nWidth > m_connection.GetModel()->GetMaxWidth())
        return false;
    XStringA strLine;
    strLine.Format("SW%d\r\n", nWidth);
    return AppendLine(strLine);
}

bool CLabelSettings::setLength(int nLength, int nGap, const XStringA& strMediaType, int nOffset)
{
    if (!IsOneOf(strMediaType, {"G", "C", "B"}) || !InRange(nLength, 1, 320000)) return false;
    XStringA strLine;
    strLine.Format("SL%d,%d,%@,%d\r\n", nLength, std::max(nGap, 0), strMediaType, std::max(nOffset, 0));
    return AppendLine(strLine);
}

bool CLabelSettings::setMargin(int nHorizontal, int nVertical)
{
    XStringA strLine;
    strLine.Format("SM%d,%d\r\n", std::max(nHorizontal, 0), std::max(nVertical, 0));
    return AppendLine(strLine);
}

bool CLabelSettings::setBackFeedOption(int nEnable, int nAmount)
{
    XStringA strLine;
    strLine.Format("SF%d,%d\r\n", std::clamp(nEnable, 0, 1), std::max(nAmount, 0));
    return AppendLine(strLine);
}

bool CLabelSettings::setOrientation(const XStringA& strLetter)
{
    if (!IsOneOf(strLetter, {"B", "T"})) return false;
    XStringA strLine;
    strLine.Format("SO%@\r\n", strLetter);
    return AppendLine(strLine);
}

bool CLabelSettings::setPrintingType(const XStringA& strLetter)
{
    if (!IsOneOf(strLetter, {"t", "d"})) return false;
    XStringA strLine;
    strLine.Format("ST%@\r\n", strLetter);
    return AppendLine(strLine);
}

bool CLabelSettings::setOffset(int nOffset)
{
    if (!InRange(nOffset, -100, 100)) return false;
    XStringA strLine;
    strLine.Format("SL%d\r\n", nOffset);
    return AppendLine(strLine);
}

bool CLabelSettings::setTearoffPosition(int nPosition)
{
    if (!InRange(nPosition, -100, 100)) return false;
    XStringA strLine;
    strLine.Format("TA%d\r\n", nPosition);
    return AppendLine(strLine);
}

bool CLabelSettings::setAutoCutter(int nEnable, int nInterval)
{
    XStringA strLine;
    strLine.Format(nEnable == 1 ? "CUTy,%d\r\n" : "CUTn,%d\r\n", nInterval);
    return AppendLine(strLine);
}

bool CLabelSettings::setCharacterset(int nCharacterSet, int nCodeTable)
{
    XStringA strLine;
    strLine.Format("CS%d,%d\r\n", nCharacterSet, nCodeTable);
    return AppendLine(strLine);
}

bool CLabelSettings::SetConfigOfPrinter(int nSpeed, int nDensity, int nOrientation, int nAutoCut,
                                        int nInterval, int nBackFeed)
{
    nSpeed = std::clamp(nSpeed, 0, 30);
    nDensity = nDensity < 0 ? 1 : std::min(nDensity, 20);
    const int nFeed = nBackFeed != 0 ? 1 : 0;
    XStringA strLines;
    if (nAutoCut != 0 && nInterval != 0) {
        strLines.Format("SS%d\r\nSD%d\r\nSF%d\r\nCUTy,%d\r\n", nSpeed, nDensity, nFeed, nInterval);
    } else {
        strLines.Format("SS%d\r\nSD%d\r\nSF%d\r\nCUT%c\r\n", nSpeed, nDensity, nFeed,
                        nAutoCut != 0 ? 'y' : 'n');
    }
    AppendOrientation(strLines, nOrientation);
    return AppendLine(strLines);
}

bool CLabelSettings::SetConfigOfPrinterII(int nSpeed, int nDensity, int nOrientation, int nAutoCut,
                                          int nInterval)
{
    nSpeed = std::clamp(nSpeed, 0, 30);
    nDensity = nDensity < 0 ? 1 : std::min(nDensity, 20);
    AutoCutSetting cut;
    cut.bSet = true;
    cut.chMode = nAutoCut != 0 ? 'y' : 'n';
    cut.nInterval = nInterval;
    AutoCutSetting::Store(cut);
    // With an interval the cut line goes out with each print instead.
    XStringA strLines;
    if (nInterval != 0 && cut.chMode == 'y') {
        strLines.Format("SS%d\r\nSD%d\r\n", nSpeed, nDensity);
    } else {
        strLines.Format("SS%d\r\nSD%d\r\nCUT%c\r\n", nSpeed, nDensity, cut.chMode);
    }
    AppendOrientation(strLines, nOrientation);
    return AppendLine(strLines);
}

bool CLabelSettings::SetPaper(int nMarginX, int nMarginY, int nWidth, int nLength, int nMedia, int nOffset,
                              int nGap)
{
    const char chMedia = nMedia == 1 ? 'C' : (nMedia == 2 ? 'B' : 'G');
    XStringA strLines;
    strLines.Format("SM%d,%d\r\nSL%d,%d,%c,%d\r\nSW%d\r\n", nMarginX, nMarginY, nLength, nGap, chMedia,
                    nOffset, nWidth);
    return AppendLine(strLines);
}

bool CLabelSettings::SetPaperII(int nMarginX, int nMarginY, int nWidth, int nKaSecond, int nKaFirst)
{
    XStringA strLines;
    strLines.Format("SM%d,%d\r\nSW%d\r\nKA%d,%d\r\n", nMarginX, nMarginY, nWidth, nKaFirst, nKaSecond);
    return AppendLine(strLines);
}

// --- RFID ----------------------------------------------------------------------------------------------

bool CLabelSettings::RFIDSetup(int nField1, int nField2, int nField3, int nField4)
{
    XStringA strLine;
    strLine.Format(">RFS,%d,%d,%d,%d\r\n", nField1, nField2, nField3, nField4);
    return AppendLine(strLine);
}

bool CLabelSettings::RFIDCalibration()
{
    return AppendLine(">RFCP\r\n");
}

bool CLabelSettings::RFIDWrite(const XStringA& strType, int nField2, int nField3, const XStringA& strData)
{
    if (!strType.Equals("A") && !strType.Equals("H") && !strType.Equals("U")) return false;
    XStringA strLine;
    strLine.Format(">RFW,%@,%d,%d,'%@'\r\n", strType, nField2, nField3, strData);
    return AppendLine(strLine);
}

bool CLabelSettings::RFIDWriteByNumber(int nTypeNumber, int nField2, int nField3, const XStringA& strData)
{
    static constexpr const char* kTypes[] = {"A", "H", "U"};
    if (!InRange(nTypeNumber, 1, 3)) return false;
    return RFIDWrite(kTypes[nTypeNumber - 1], nField2, nField3, strData);
}

bool CLabelSettings::RFIDPassword(const XStringA& strText1, const XStringA& strText2,
                                  const XStringA& strText3, const XStringA& strText4)
{
    XStringA strLine;
    strLine.Format(">RFZ,'%@,%@,%@,%@'\r\n", strText1, strText2, strText3, strText4);
    return AppendLine(strLine);
}

bool CLabelSettings::RFIDLock()
{
    return AppendLine(">RFLK\r\n");
}
