// The command buffer and the lines of the print control, the settings and the device-font texts.
#include <algorithm>
#include <vector>

#include "AutoCutSetting.h"
#include "CLabelPrinter.h"
#include "CZPNDeviceInfo.h"
#include "LabelValueRules.h"
#include "RegularFile.h"
#include "SecureWipe.h"
#include "Trace.h"

using LabelValueRules::InRange;

namespace {

// A device font is a digit, a letter from "a" to "j" or a capital letter: the first byte decides.
bool IsDeviceFont(const XStringA& strFont)
{
    // The empty name is turned away first because the next line reads its first byte.
    if (strFont.IsEmpty()) return false;
    const char c = strFont.GetBuffer()[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'j') || (c >= 'A' && c <= 'Z');
}

bool IsOneOf(const XStringA& strValue, std::initializer_list<const char*> choices)
{
    return std::any_of(choices.begin(), choices.end(), [&](const char* psz) { return strValue.Equals(psz); });
}

// The orientation line that ends both setting blocks.
void AppendOrientation(XStringA& strLines, int nOrientation)
{
    // Only 1 selects SOB; every other number, 0 and negatives included, falls to SOT.
    strLines.Append(nOrientation == 1 ? "SOB\r\n" : "SOT\r\n");
}

}  // namespace

// Collects a line without sending it: the setting and text methods below end here, and their lines
// wait in m_cmdBuffer until PrintBuffer writes them. False means that the buffer took nothing.
bool CLabelPrinter::AppendLine(const XStringA& strLine)
{
    return m_cmdBuffer.AppendString(strLine) > 0;
}

// A short write counts as a failure, so true means that Write reported every byte.
bool CLabelPrinter::WriteAll(const unsigned char* pBytes, int nCount)
{
    return Write(pBytes, nCount) == nCount;
}

// --- Print and buffer control -------------------------------------------------------------------------

bool CLabelPrinter::PrintBuffer(int nCount1, int nCount2)
{
    // Loaded anew for each print, so a setting stored by SetConfigOfPrinterII applies from the
    // next print on.
    const AutoCutSetting cut = AutoCutSetting::Load();
    XStringA strLines;
    // The cut line must stand before the print line. With mode 'y' and interval 5, PrintBuffer(2,
    // 1) ends the label with "CUTy,5" and then "P2,1"; with interval 0 or mode 'n' only "P2,1" is
    // added.
    if (cut.bSet && cut.chMode == 'y' && cut.nInterval > 0) strLines.Format("CUTy,%d\r\n", cut.nInterval);
    strLines.AppendFormat("P%d,%d\r\n", nCount1, nCount2);
    m_cmdBuffer.AppendString(strLines);
    // Taken before the buffer is cleared, since the result compares it with what Write reports.
    const int nLength = m_cmdBuffer.GetLength();
    const int nWritten = Write(m_cmdBuffer);
    // The label is gone either way: a failed print must be sent again as a whole.
    m_cmdBuffer.Clear();
    return nWritten == nLength;
}

// Empties both sides: the lines still waiting here and, through CB written straight to the
// connection, the printer's own buffer. The local lines are gone even when the write fails.
bool CLabelPrinter::ClearBuffer()
{
    m_cmdBuffer.Clear();
    static constexpr unsigned char kClear[] = {'C', 'B', '\r', '\n'};
    return WriteAll(kClear, sizeof(kClear));
}

// Bypasses m_cmdBuffer: the text is written at once and so reaches the printer ahead of lines that
// were collected earlier but not yet printed.
bool CLabelPrinter::DirectDrawText(const XStringA& strText, bool bCompleteLine)
{
    if (strText.IsEmpty()) return false;
    XStringA strOut(strText);
    // Adds only the missing part of the line end: "P1" gains CR LF, "P1\r" gains just LF, and
    // "P1\r\n" stays as it is.
    if (bCompleteLine && !strOut.EndsWith("\r\n")) strOut.Append(strOut.EndsWith("\r") ? "\n" : "\r\n");
    return WriteAll(reinterpret_cast<const unsigned char*>(strOut.GetBuffer()), strOut.GetLength());
}

// Sends a file's bytes unchanged and at once, outside the command buffer. An unreadable or empty
// file is noted as kFileUnreadable, which lets a caller tell it from a failed write.
bool CLabelPrinter::PrintBinaryFile(const XStringA& strPath)
{
    std::vector<unsigned char> bytes;
    XStringA strError;
    if (!ReadRegularFile(strPath, kMaxFileBytes, bytes, strError)) {
        TRACE_ERROR("CLabelPrinter::PrintBinaryFile", "%@", strError);
        NoteProblem(LabelProblem::kFileUnreadable, strError);
        return false;
    }
    if (bytes.empty()) {
        TRACE_ERROR("CLabelPrinter::PrintBinaryFile", "%@: empty file", strPath);
        NoteProblem(LabelProblem::kFileUnreadable, strPath + ": empty file");
        return false;
    }
    const bool bOk = WriteAll(bytes.data(), static_cast<int>(bytes.size()));
    // Wiped after a failed write too, which is why the result is kept in bOk first.
    SecureWipe(bytes.data(), bytes.size());
    return bOk;
}

// --- Settings ------------------------------------------------------------------------------------------

bool CLabelPrinter::setSpeed(int nSpeed)
{
    // The single setters refuse a value out of range and append nothing, whereas
    // SetConfigOfPrinter pulls the same value into range.
    if (!InRange(nSpeed, 0, 30)) return false;
    XStringA strLine;
    strLine.Format("SS%d\r\n", nSpeed);
    return AppendLine(strLine);
}

bool CLabelPrinter::setDensity(int nDensity)
{
    if (!InRange(nDensity, 0, 20)) return false;
    XStringA strLine;
    strLine.Format("SD%d\r\n", nDensity);
    return AppendLine(strLine);
}

bool CLabelPrinter::setWidth(int nWidth)
{
    // The upper limit comes from the configured model, so without a model every width is refused.
    if (m_pModel == nullptr || nWidth < 1 || nWidth > m_pModel->GetMaxWidth()) return false;
    XStringA strLine;
    strLine.Format("SW%d\r\n", nWidth);
    return AppendLine(strLine);
}

// Media type and length are checked, but a negative gap or offset is raised to 0 instead of being
// refused: (800, -5, "G", 0) gives "SL800,0,G,0".
bool CLabelPrinter::setLength(int nLength, int nGap, const XStringA& strMediaType, int nOffset)
{
    if (!IsOneOf(strMediaType, {"G", "C", "B"}) || !InRange(nLength, 1, 320000)) return false;
    XStringA strLine;
    strLine.Format("SL%d,%d,%@,%d\r\n", nLength, std::max(nGap, 0), strMediaType, std::max(nOffset, 0));
    return AppendLine(strLine);
}

bool CLabelPrinter::setMargin(int nHorizontal, int nVertical)
{
    XStringA strLine;
    strLine.Format("SM%d,%d\r\n", std::max(nHorizontal, 0), std::max(nVertical, 0));
    return AppendLine(strLine);
}

bool CLabelPrinter::setBackFeedOption(int nEnable, int nAmount)
{
    XStringA strLine;
    // Any nEnable above 1 counts as 1 and any below 0 as 0, so no value is refused.
    strLine.Format("SF%d,%d\r\n", std::clamp(nEnable, 0, 1), std::max(nAmount, 0));
    return AppendLine(strLine);
}

bool CLabelPrinter::setOrientation(const XStringA& strLetter)
{
    if (!IsOneOf(strLetter, {"B", "T"})) return false;
    XStringA strLine;
    strLine.Format("SO%@\r\n", strLetter);
    return AppendLine(strLine);
}

bool CLabelPrinter::setPrintingType(const XStringA& strLetter)
{
    if (!IsOneOf(strLetter, {"t", "d"})) return false;
    XStringA strLine;
    strLine.Format("ST%@\r\n", strLetter);
    return AppendLine(strLine);
}

bool CLabelPrinter::setOffset(int nOffset)
{
    if (!InRange(nOffset, -100, 100)) return false;
    XStringA strLine;
    strLine.Format("SL%d\r\n", nOffset);
    return AppendLine(strLine);
}

bool CLabelPrinter::setTearoffPosition(int nPosition)
{
    // Negative positions are valid and keep their sign: -20 gives "TA-20".
    if (!InRange(nPosition, -100, 100)) return false;
    XStringA strLine;
    strLine.Format("TA%d\r\n", nPosition);
    return AppendLine(strLine);
}

bool CLabelPrinter::setAutoCutter(int nEnable, int nInterval)
{
    XStringA strLine;
    // Only 1 turns the cutter on here, while the SetConfig methods take any nonzero value. The
    // line is buffered and the stored AutoCutSetting stays unchanged.
    strLine.Format(nEnable == 1 ? "CUTy,%d\r\n" : "CUTn,%d\r\n", nInterval);
    return AppendLine(strLine);
}

bool CLabelPrinter::setCharacterset(int nFirst, int nSecond)
{
    XStringA strLine;
    strLine.Format("CS%d,%d\r\n", nFirst, nSecond);
    return AppendLine(strLine);
}

// Builds one block that is appended as a whole. For (40, -3, 1, 1, 0, 7) speed drops to 30, a
// negative density becomes 1 and any nonzero back feed becomes 1, giving SS30, SD1, SF1, CUTy and
// SOB.
bool CLabelPrinter::SetConfigOfPrinter(int nSpeed, int nDensity, int nOrientation, int nAutoCut,
                                       int nInterval, int nBackFeed)
{
    nSpeed = std::clamp(nSpeed, 0, 30);
    nDensity = nDensity < 0 ? 1 : std::min(nDensity, 20);
    const int nFeed = nBackFeed != 0 ? 1 : 0;
    XStringA strLines;
    // The interval is written only when cutting is on and it is not 0; otherwise CUT carries the
    // bare letter.
    if (nAutoCut != 0 && nInterval != 0) {
        strLines.Format("SS%d\r\nSD%d\r\nSF%d\r\nCUTy,%d\r\n", nSpeed, nDensity, nFeed, nInterval);
    } else {
        strLines.Format("SS%d\r\nSD%d\r\nSF%d\r\nCUT%c\r\n", nSpeed, nDensity, nFeed,
                        nAutoCut != 0 ? 'y' : 'n');
    }
    AppendOrientation(strLines, nOrientation);
    return AppendLine(strLines);
}

// Differs from SetConfigOfPrinter in that it sends no SF line and stores the cut choice for later
// prints. The setting is stored before the block is appended, so it stays changed even if the
// append fails.
bool CLabelPrinter::SetConfigOfPrinterII(int nSpeed, int nDensity, int nOrientation, int nAutoCut,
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
    // Cutting on with interval 5 leaves CUT out of this block, and PrintBuffer adds "CUTy,5"
    // before each print line. With interval 0 PrintBuffer adds nothing, so "CUTy" has to go out
    // here.
    if (nInterval != 0 && cut.chMode == 'y') {
        strLines.Format("SS%d\r\nSD%d\r\n", nSpeed, nDensity);
    } else {
        strLines.Format("SS%d\r\nSD%d\r\nCUT%c\r\n", nSpeed, nDensity, cut.chMode);
    }
    AppendOrientation(strLines, nOrientation);
    return AppendLine(strLines);
}

bool CLabelPrinter::SetPaper(int nMarginX, int nMarginY, int nWidth, int nLength, int nMedia, int nOffset,
                             int nGap)
{
    // 1 selects C, 2 selects B and any other number G, the three letters that setLength accepts.
    const char chMedia = nMedia == 1 ? 'C' : (nMedia == 2 ? 'B' : 'G');
    XStringA strLines;
    strLines.Format("SM%d,%d\r\nSL%d,%d,%c,%d\r\nSW%d\r\n", nMarginX, nMarginY, nLength, nGap, chMedia,
                    nOffset, nWidth);
    return AppendLine(strLines);
}

bool CLabelPrinter::SetPaperII(int nMarginX, int nMarginY, int nWidth, int nValue4, int nValue5)
{
    XStringA strLines;
    // KA takes the last two arguments in reverse: nValue4 = 3 and nValue5 = 7 give "KA7,3".
    strLines.Format("SM%d,%d\r\nSW%d\r\nKA%d,%d\r\n", nMarginX, nMarginY, nWidth, nValue5, nValue4);
    return AppendLine(strLines);
}

// --- Device-font and vector-font texts --------------------------------------------------------------

bool CLabelPrinter::drawDeviceFont(const XStringA& strText, int nX, int nY, const XStringA& strFont,
                                   int nHMultiple, int nVMultiple, int nRotation, bool bFlagR, bool bBold,
                                   int nLetterSelect)
{
    // Every check comes before the line is built, so a refused text leaves the buffer untouched;
    // the range of nLetterSelect also guards the index into kLetterSelect.
    if (!InRange(nHMultiple, 1, 9) || !InRange(nVMultiple, 1, 9) || !InRange(nRotation, 0, 3) ||
        !InRange(nLetterSelect, 0, 2) || !IsDeviceFont(strFont))
        return false;
    static constexpr const char* kLetterSelect[] = {"F,", "L,", "R,"};
    XStringA strLine;
    // The fields are positional, so an unset flag still writes its "N,". Text "Font4" at 100,520
    // in font 4, with multiples of 1, no rotation, no flags and selection 0, becomes
    // T100,520,4,1,1,0,0,N,N,F,'Font4'.
    strLine.Format("T%d,%d,%@,%d,%d,0,%d,", nX, nY, strFont, nHMultiple, nVMultiple, nRotation);
    strLine.Append(bFlagR ? "R," : "N,");
    strLine.Append(bBold ? "B," : "N,");
    strLine.Append(kLetterSelect[nLetterSelect]);
    strLine.AppendFormat("'%@'\r\n", strText);
    TRACE("CLabelPrinter::drawDeviceFont", "%@", strLine);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawDeviceFontByNumber(int nX, int nY, int nFontNumber, int nHMultiple, int nVMultiple,
                                           int nRotation, bool bBold, const XStringA& strText)
{
    // 0-9 stand for their digit; any other number is the code of the font's letter.
    const char chFont =
        InRange(nFontNumber, 0, 9) ? static_cast<char>('0' + nFontNumber) : static_cast<char>(nFontNumber);
    return drawDeviceFont(strText, nX, nY, XStringA(chFont), nHMultiple, nVMultiple, nRotation, false, bBold,
                          0);
}

bool CLabelPrinter::drawVectorFont(const XStringA& strText, int nX, int nY, const XStringA& strFont,
                                   int nValue4, int nValue5, const XStringA& strValue6, bool bFlagB,
                                   bool bFlagR, bool bFlagI, int nRotation, const XStringA& strLetter,
                                   int nValue11)
{
    if (!IsOneOf(strFont, {"U", "K", "B", "G", "J", "a", "b"}) || !IsOneOf(strLetter, {"L", "R", "C"}) ||
        !InRange(nRotation, 0, 3))
        return false;
    XStringA strLine;
    // Text "Hi" at 10,20 in font U with values 25, 30 and "0", only bFlagB set, rotation 0, letter
    // L and last value 0 gives V10,20,U,25,30,0,B,N,N,0,L,0,'Hi'.
    strLine.Format("V%d,%d,%@,%d,%d,%@,", nX, nY, strFont, nValue4, nValue5, strValue6);
    strLine.Append(bFlagB ? "B," : "N,");
    strLine.Append(bFlagR ? "R," : "N,");
    strLine.Append(bFlagI ? "I," : "N,");
    strLine.AppendFormat("%d,%@,%d,'%@'\r\n", nRotation, strLetter, nValue11, strText);
    TRACE("CLabelPrinter::drawVectorFont", "%@", strLine);
    return AppendLine(strLine);
}

bool CLabelPrinter::drawVectorFontByNumber(const XStringA& strText, int nX, int nY, const XStringA& strFont,
                                           int nValue4, int nValue5, const XStringA& strValue6, bool bFlagB,
                                           bool bFlagR, bool bFlagI, int nRotation, int nLetterNumber,
                                           int nValue11)
{
    // The order fixes the numbering: 0 is L, 1 is R and 2 is C. The range check has to precede the
    // lookup, and drawVectorFont checks the remaining values.
    static constexpr const char* kLetters[] = {"L", "R", "C"};
    if (!InRange(nLetterNumber, 0, 2)) return false;
    return drawVectorFont(strText, nX, nY, strFont, nValue4, nValue5, strValue6, bFlagB, bFlagR, bFlagI,
                          nRotation, kLetters[nLetterNumber], nValue11);
}
