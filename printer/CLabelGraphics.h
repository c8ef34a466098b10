// The graphics part of one label printer's driver (CLabelPrinter): the lines of blocks and circles, and
// the bitmap graphics that the image rendering (LabelGraphics.h) makes from picture files, Base64
// pictures and TrueType texts, appended to the command buffer it shares with the other parts. A file or
// picture it cannot read is noted on the connection (GetLastProblem). Used by one thread at a time, as its
// printer is; no lock of its own.
#pragma once

#include "CLabelConnection.h"
#include "CZPNQueue.h"
#include "XStringA.h"

class CLabelGraphics
{
public:
    // REQUIRES: cmdBuffer and connection outlive the graphics part.
    CLabelGraphics(CZPNQueue& cmdBuffer, CLabelConnection& connection);
    CLabelGraphics(const CLabelGraphics&) = delete;
    CLabelGraphics& operator=(const CLabelGraphics&) = delete;

    // --- Blocks and circles --------------------------------------------------------------------------
    // strType "O" outline, "E" erase, "D" diagonal line (no thickness), "S" slope, "B" box.
    bool drawBlock(int nX1, int nY1, int nX2, int nY2, const XStringA& strType, int nThickness);
    // nTypeNumber 0 "O", 1 "E", 2 "D", 3 "S", 4 "B"; any other "O".
    bool drawBlockByNumber(int nX1, int nY1, int nX2, int nY2, int nTypeNumber, int nThickness);
    bool drawCircle(int nX, int nY, int nSize, int nThickness);
    bool drawCircleClamped(int nX, int nY, int nSize, int nThickness);

    // --- Rendered graphics ---------------------------------------------------------------------------
    // nWidth CLabelImage::kOwnWidth (-11) keeps the picture's width. The file is read as
    // CLabelConnection::ReadJobFile reads it.
    bool drawBitmapFile(const CFileFolders& folders, const XStringA& strPath, int nX, int nY, int nWidth,
                        bool bDither, bool bCompressed);
    // Base64 image data (no data-URL head); always sent compressed.
    bool drawBitmap(const XStringA& strBase64, int nX, int nY, int nWidth, bool bDither);
    // nMethod kTextMethodMeasured (0) or kTextMethodPlain (1) of LabelGraphics.h; bCompressed chooses the
    // run-length encoded graphic. Texts need the GUI runtime: without it they fail.
    // The texts (the face name too) are UTF-8: they are drawn here, not sent to the printer.
    bool drawTrueTypeFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                          int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed,
                          int nMethod);
    bool PrintTrueFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                       int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed);
    bool PrintTrueFontLib(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                          int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed);

private:
    // Appends the bytes of one finished command; true when at least one byte was appended.
    bool AppendLine(const XStringA& strLine);

    CZPNQueue& m_cmdBuffer;
    CLabelConnection& m_connection;
};
