// The setting part of one label printer's driver (CLabelPrinter): the lines that configure the printer
// rather than draw (speed, darkness, media, margins, cutter, character set, the blocks that set several
// at once) and the lines of its RFID encoder, appended to the command buffer it shares with the other
// parts. Used by one thread at a time, as its printer is; no lock of its own.
#pragma once

#include "CLabelConnection.h"
#include "CZPNQueue.h"
#include "XStringA.h"

class CLabelSettings
{
public:
    // The connection gives the connected model, whose print width bounds setWidth.
    // REQUIRES: cmdBuffer and connection outlive the settings.
    CLabelSettings(CZPNQueue& cmdBuffer, const CLabelConnection& connection);
    CLabelSettings(const CLabelSettings&) = delete;
    CLabelSettings& operator=(const CLabelSettings&) = delete;

    // --- Single settings -----------------------------------------------------------------------------
    bool setSpeed(int nSpeed);
    bool setDensity(int nDensity);
    // False without a connected model, or wider than its print width.
    bool setWidth(int nWidth);
    bool setLength(int nLength, int nGap, const XStringA& strMediaType, int nOffset);
    bool setMargin(int nHorizontal, int nVertical);
    bool setBackFeedOption(int nEnable, int nAmount);
    bool setOrientation(const XStringA& strLetter);
    bool setPrintingType(const XStringA& strLetter);
    bool setOffset(int nOffset);
    bool setTearoffPosition(int nPosition);
    bool setAutoCutter(int nEnable, int nInterval);
    // The line "CS characterSet,codeTable".
    bool setCharacterset(int nCharacterSet, int nCodeTable);

    // --- Setting blocks --------------------------------------------------------------------------------
    bool SetConfigOfPrinter(int nSpeed, int nDensity, int nOrientation, int nAutoCut, int nInterval,
                            int nBackFeed);
    // Also keeps the cutter setting for every later print of every printer (AutoCutSetting).
    bool SetConfigOfPrinterII(int nSpeed, int nDensity, int nOrientation, int nAutoCut, int nInterval);
    bool SetPaper(int nMarginX, int nMarginY, int nWidth, int nLength, int nMedia, int nOffset, int nGap);
    // The KA line takes its fields in the order kaFirst, kaSecond.
    bool SetPaperII(int nMarginX, int nMarginY, int nWidth, int nKaSecond, int nKaFirst);

    // --- RFID ----------------------------------------------------------------------------------------
    bool RFIDSetup(int nField1, int nField2, int nField3, int nField4);
    bool RFIDCalibration();
    // strType "A" ASCII, "H" hexadecimal or "U".
    bool RFIDWrite(const XStringA& strType, int nField2, int nField3, const XStringA& strData);
    // nTypeNumber 1 "A", 2 "H", 3 "U".
    bool RFIDWriteByNumber(int nTypeNumber, int nField2, int nField3, const XStringA& strData);
    bool RFIDPassword(const XStringA& strText1, const XStringA& strText2, const XStringA& strText3,
                      const XStringA& strText4);
    bool RFIDLock();

private:
    // Appends the bytes of one finished command; true when at least one byte was appended.
    bool AppendLine(const XStringA& strLine);

    CZPNQueue& m_cmdBuffer;
    const CLabelConnection& m_connection;
};
