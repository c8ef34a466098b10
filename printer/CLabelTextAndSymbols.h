// The text and symbol part of one label printer's driver (CLabelPrinter): the lines of texts in the
// printer's own fonts (device and vector fonts), of one-dimensional barcodes, two-dimensional symbols and
// postal symbols, appended to the command buffer it shares with the other parts. The argument names are
// those of the API sets' call tables. Used by one thread at a time, as its printer is; no lock of its own.
#pragma once

#include "CZPNQueue.h"
#include "XStringA.h"

class CLabelTextAndSymbols
{
public:
    // Longest one-dimensional barcode data and longest data of the two-dimensional symbols.
    static constexpr int kMax1DData = 1024;
    static constexpr int kMax2DData = 4096;

    // REQUIRES: cmdBuffer outlives this part.
    explicit CLabelTextAndSymbols(CZPNQueue& cmdBuffer);
    CLabelTextAndSymbols(const CLabelTextAndSymbols&) = delete;
    CLabelTextAndSymbols& operator=(const CLabelTextAndSymbols&) = delete;

    // --- Texts in the printer's fonts ---------------------------------------------------------------
    // nAlignment 0 F, 1 L, 2 R.
    bool drawDeviceFont(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nHMultiple,
                        int nVMultiple, int nRotation, bool bReverse, bool bBold, int nAlignment);
    // nFontNumber 0-9 for the digit fonts, else the character code of the font's letter.
    bool drawDeviceFontByNumber(int nX, int nY, int nFontNumber, int nHMultiple, int nVMultiple,
                                int nRotation, bool bBold, const XStringA& strText);
    // strSpacing and nDirection are written as they stand; strAlignment "L", "R" or "C".
    bool drawVectorFont(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nWidth,
                        int nHeight, const XStringA& strSpacing, bool bBold, bool bReverse, bool bItalic,
                        int nRotation, const XStringA& strAlignment, int nDirection);
    // nAlignment 0 "L", 1 "R", 2 "C".
    bool drawVectorFontByNumber(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nWidth,
                                int nHeight, const XStringA& strSpacing, bool bBold, bool bReverse,
                                bool bItalic, int nRotation, int nAlignment, int nDirection);

    // --- One-dimensional barcodes --------------------------------------------------------------------
    bool draw1DBarcode(const XStringA& strData, int nX, int nY, int nType, int nNarrowWidth, int nWideWidth,
                       int nHeight, int nRotation, int nReadableText);
    // The rotation and the readable line are brought into their ranges instead of refused.
    bool draw1DBarcodeClamped(const XStringA& strData, int nX, int nY, int nType, int nNarrowWidth,
                              int nWideWidth, int nHeight, int nRotation, int nReadableText);

    // --- Two-dimensional symbols ---------------------------------------------------------------------
    bool drawPDF417(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns, int nEccLevel,
                    int nCompression, int nTruncate, int nReadableText, int nModuleWidth, int nBarHeight,
                    int nRotation);
    // Values outside their ranges are replaced by defaults instead of refused.
    bool drawPDF417Clamped(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns,
                           int nEccLevel, int nCompression, int nTruncate, int nReadableText,
                           int nModuleWidth, int nBarHeight, int nRotation);
    // nModel 0 model 1, 1 model 2; strLevel "L", "M", "Q" or "H". The data is sent as UTF-8.
    bool drawQRCode(const XStringA& strData, int nX, int nY, int nModel, const XStringA& strLevel,
                    int nModuleSize, int nRotation);
    // nModel 1 or 2 (else 2); nLevel 2 M, 3 Q, 4 H, any other L. The data is sent as UTF-8.
    bool PrintQRCode(int nX, int nY, int nModel, int nLevel, int nModuleSize, int nRotation,
                     const XStringA& strData);
    bool drawDataMatrix(const XStringA& strData, int nX, int nY, int nModuleSize, int nRotation);
    bool drawMaxiCode(const XStringA& strData, int nX, int nY, int nMode);
    bool drawAztec(const XStringA& strData, int nX, int nY, int nModuleSize, bool bExtendedChannel,
                   int nErrorControl, bool bMenuSymbol, int nAppendCount, int nAppendIndex, int nRotation);
    bool drawCode49(const XStringA& strData, int nX, int nY, int nNarrowWidth, int nWideWidth, int nHeight,
                    int nReadableText, int nStartMode, int nRotation);
    // strMode "A" (nRows 1-18), "E" or "F" (nRows 2-4).
    bool drawCODABLOCK(const XStringA& strData, int nX, int nY, int nNarrowWidth, int nWideWidth, int nHeight,
                       bool bSecurityCheck, int nColumns, const XStringA& strMode, int nRows);
    bool drawMicroPDF(const XStringA& strData, int nX, int nY, int nModuleWidth, int nBarHeight, int nVersion,
                      int nRotation);

    // --- Postal and other linear symbols -------------------------------------------------------------
    bool drawIMB(const XStringA& strData, int nX, int nY, int nRotation, bool bReadableText);
    bool drawMSIBarcode(const XStringA& strData, int nX, int nY, int nNarrowWidth, int nWideWidth,
                        int nHeight, int nRotation, bool bReadableText, int nCheckDigits,
                        int nCheckDigitInText);
    bool drawPlesseyBarcode(const XStringA& strData, int nX, int nY, int nNarrowWidth, int nWideWidth,
                            int nHeight, bool bReadableText, int nRotation, int nCheckDigits);
    bool drawTLC39Barcode(const XStringA& strData, int nX, int nY, int nNarrowWidth, int nWideWidth,
                          int nHeight, int nPdfRowHeight, int nPdfModuleWidth, int nRotation);
    bool drawRSSBarcode(const XStringA& strData, int nX, int nY, int nType, int nModuleWidth,
                        int nSeparatorHeight, int nHeight, int nSegmentWidth, int nRotation);

private:
    // Appends the bytes of one finished command; true when at least one byte was appended.
    bool AppendLine(const XStringA& strLine);

    CZPNQueue& m_cmdBuffer;
};
