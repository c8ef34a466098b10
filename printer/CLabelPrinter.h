// The driver object of one label printer: its command buffer, its port and the model it identified
// itself as. Drawing and setting operations append command lines to the buffer; PrintBuffer and the
// direct writes send bytes to the printer. Used by one thread at a time (the controller's worker, or a
// sample print while the worker holds back); it has no lock of its own.
//
// A job's bytes count as printed only once the printer has answered a status query sent after them
// (ConfirmDelivery): the printer reads its connection in order, so the answer proves it took the label.
// From its first write until then the job holds the port's lease, so that a printer sharing the port
// never puts its bytes or its questions in between.
#pragma once

#include <string>

#include "CPortFacade.h"
#include "CStatusBacklog.h"
#include "CZPNQueue.h"
#include "LabelProblem.h"
#include "XStringA.h"

class CZPNDeviceInfo;

class CLabelPrinter
{
public:
    // Longest one-dimensional barcode data and longest data of the two-dimensional symbols.
    static constexpr int kMax1DData = 1024;
    static constexpr int kMax2DData = 4096;
    // Room for the answer to the status query.
    static constexpr int kStatusAnswerSize = 128;
    // A captured job keeps at most this many bytes; a write beyond fails as a closed port's would.
    static constexpr std::size_t kMaxCaptureBytes = 256 * 1024 * 1024;
    // Files sent as they are or drawn as pictures are refused above this size.
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

    CLabelPrinter();
    // Closes a port still open.
    ~CLabelPrinter();
    CLabelPrinter(const CLabelPrinter&) = delete;
    CLabelPrinter& operator=(const CLabelPrinter&) = delete;

    // --- Connection and status -------------------------------------------------------------------
    // Opens the port, reads the status byte and identifies the model: 0 with the port left open, else
    // a status code (71 port, 72 model, 99 no answer, or the printer's error) with the port closed.
    int ConnectPrinter(int nPortType, const XStringA& strPortName);
    // Closes and removes the port, forgets the model and empties the command buffer; always true.
    bool DisconnectPrinter();
    // Opens the port on its own, asks for the model name (waiting at most nTimeoutMs) and closes the port
    // again: false when the port did not open. strModel is the answer as it came, empty when none did.
    bool QueryModelName(int nPortType, const XStringA& strPortName, int nTimeoutMs, XStringA& strModel);
    // Bytes written, 0 on failure (closed port, nothing to write).
    int Write(const unsigned char* pBytes, int nCount);
    int Write(const CZPNQueue& buffer);
    // Bytes read into pBuffer (room for nCount), 0 on failure or when nothing came.
    int Read(unsigned char* pBuffer, int nCount);
    // Sends the status query and reads the one answer byte into pBuffer (room for nBufferSize >= 1);
    // nReadCount receives the bytes read. True when a byte came.
    bool CheckStatusCU(unsigned char* pBuffer, int nBufferSize, int& nReadCount);
    // The status code of the printer's answer to the status query, read by the model's class.
    int CheckStatus();
    // Asks for the model name and looks it up; true for a catalogued label printer (class 1 or 7).
    bool CheckModel();
    // Takes one status byte the printer sent by itself (after reading what is waiting) as a code;
    // 100 when none is waiting.
    int ReadStatus();
    // At the end of a job: true when every byte written since the printer last answered a status query
    // has reached it, which a status query sent now and answered in time proves; else false with the
    // reason. Gives back the port's lease the job held, in either case.
    bool ConfirmDelivery(XStringA& strReason);
    // How long ConfirmDelivery waits for the answer after nBytes: ten seconds, and 10 ms more for every
    // KB still on its way (a printer that reads 100 KB a second), at most two minutes.
    static int ConfirmTimeout(long long nBytes);

    // Turns capture on (pSink not null) or off: while it is on, every byte meant for the printer is
    // appended to *pSink instead, the model is pModel, and the status queries answer "no error" at once
    // without sending anything. Used to draw a job's label without a printer.
    // REQUIRES: *pSink outlives the capture; the port is closed.
    void CaptureTo(std::string* pSink, const CZPNDeviceInfo* pModel);

    bool IsOpened() const { return m_port.IsOpened(); }
    int GetPortId() const { return m_port.GetPortId(); }
    // The catalogue entry of the connected model, or null; valid for the process's lifetime.
    const CZPNDeviceInfo* GetModel() const { return m_pModel; }
    XStringA GetModelName() const { return m_strModelName; }
    const CZPNQueue& GetCommandBuffer() const { return m_cmdBuffer; }
    // The last problem an operation noted since ClearLastProblem, and its words.
    LabelProblem GetLastProblem() const { return m_lastProblem; }
    const XStringA& GetLastProblemText() const { return m_strProblem; }
    void ClearLastProblem();

    // --- Print and buffer control (these write to the port) ---------------------------------------
    bool PrintBuffer(int nCount1, int nCount2);
    bool ClearBuffer();
    bool DirectDrawText(const XStringA& strText, bool bCompleteLine);
    // REQUIRES: strPath names a readable regular file of at most kMaxFileBytes, else false at once.
    bool PrintBinaryFile(const XStringA& strPath);

    // --- Settings ----------------------------------------------------------------------------------
    bool setSpeed(int nSpeed);
    bool setDensity(int nDensity);
    bool setWidth(int nWidth);
    bool setLength(int nLength, int nGap, const XStringA& strMediaType, int nOffset);
    bool setMargin(int nHorizontal, int nVertical);
    bool setBackFeedOption(int nEnable, int nAmount);
    bool setOrientation(const XStringA& strLetter);
    bool setPrintingType(const XStringA& strLetter);
    bool setOffset(int nOffset);
    bool setTearoffPosition(int nPosition);
    bool setAutoCutter(int nEnable, int nInterval);
    bool setCharacterset(int nFirst, int nSecond);
    bool SetConfigOfPrinter(int nSpeed, int nDensity, int nOrientation, int nAutoCut, int nInterval,
                            int nBackFeed);
    bool SetConfigOfPrinterII(int nSpeed, int nDensity, int nOrientation, int nAutoCut, int nInterval);
    bool SetPaper(int nMarginX, int nMarginY, int nWidth, int nLength, int nMedia, int nOffset, int nGap);
    bool SetPaperII(int nMarginX, int nMarginY, int nWidth, int nValue4, int nValue5);

    // --- Text --------------------------------------------------------------------------------------
    bool drawDeviceFont(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nHMultiple,
                        int nVMultiple, int nRotation, bool bFlagR, bool bBold, int nLetterSelect);
    bool drawDeviceFontByNumber(int nX, int nY, int nFontNumber, int nHMultiple, int nVMultiple,
                                int nRotation, bool bBold, const XStringA& strText);
    bool drawVectorFont(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nValue4,
                        int nValue5, const XStringA& strValue6, bool bFlagB, bool bFlagR, bool bFlagI,
                        int nRotation, const XStringA& strLetter, int nValue11);
    bool drawVectorFontByNumber(const XStringA& strText, int nX, int nY, const XStringA& strFont, int nValue4,
                                int nValue5, const XStringA& strValue6, bool bFlagB, bool bFlagR, bool bFlagI,
                                int nRotation, int nLetterNumber, int nValue11);
    // nMethod kTextMethodMeasured (0) or kTextMethodPlain (1) of LabelGraphics.h; bCompressed chooses the
    // run-length encoded graphic. Texts need the GUI runtime: without it they fail.
    bool drawTrueTypeFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                          int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed,
                          int nMethod);
    bool PrintTrueFont(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                       int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed);
    bool PrintTrueFontLib(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                          int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed);

    // --- Barcodes and symbols ----------------------------------------------------------------------
    bool draw1DBarcode(const XStringA& strData, int nX, int nY, int nType, int nValue4, int nValue5,
                       int nValue6, int nRotation, int nValue8);
    bool draw1DBarcodeClamped(const XStringA& strData, int nX, int nY, int nType, int nValue4, int nValue5,
                              int nValue6, int nRotation, int nValue8);
    bool drawPDF417(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns, int nEccLevel,
                    int nValue6, int nValue7, int nValue8, int nValue9, int nValue10, int nRotation);
    bool drawPDF417Clamped(const XStringA& strData, int nX, int nY, int nMaxRows, int nMaxColumns,
                           int nEccLevel, int nValue6, int nValue7, int nValue8, int nValue9, int nValue10,
                           int nRotation);
    bool drawQRCode(const XStringA& strData, int nX, int nY, int nModel, const XStringA& strLevel, int nSize,
                    int nRotation);
    bool PrintQRCode(int nX, int nY, int nModel, int nLevelNumber, int nSize, int nRotation,
                     const XStringA& strData);
    bool drawDataMatrix(const XStringA& strData, int nX, int nY, int nSize, int nRotation);
    bool drawMaxiCode(const XStringA& strData, int nX, int nY, int nMode);
    bool drawAztec(const XStringA& strData, int nX, int nY, int nValue3, bool bFlag4, int nValue5,
                   bool bFlag6, int nValue7, int nValue8, int nRotation);
    bool drawCode49(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                    int nValue6, int nValue7, int nRotation);
    bool drawCODABLOCK(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                       bool bFlag6, int nValue7, const XStringA& strMode, int nModeValue);
    bool drawMicroPDF(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                      int nRotation);
    bool drawIMB(const XStringA& strData, int nX, int nY, int nRotation, bool bFlag4);
    bool drawMSIBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                        int nRotation, bool bFlag7, int nValue8, int nValue9);
    bool drawPlesseyBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                            bool bFlag6, int nRotation, int nValue8);
    bool drawTLC39Barcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                          int nValue6, int nValue7, int nRotation);
    bool drawRSSBarcode(const XStringA& strData, int nX, int nY, int nValue3, int nValue4, int nValue5,
                        int nValue6, int nValue7, int nRotation);

    // --- Graphics ----------------------------------------------------------------------------------
    bool drawBlock(int nX1, int nY1, int nX2, int nY2, const XStringA& strType, int nThickness);
    bool drawBlockByNumber(int nX1, int nY1, int nX2, int nY2, int nTypeNumber, int nThickness);
    bool drawCircle(int nX, int nY, int nValue3, int nValue4);
    bool drawCircleClamped(int nX, int nY, int nValue3, int nValue4);
    // nWidth CLabelImage::kOwnWidth (-11) keeps the picture's width. REQUIRES for the file: as for
    // PrintBinaryFile.
    bool drawBitmapFile(const XStringA& strPath, int nX, int nY, int nWidth, bool bDither, bool bCompressed);
    // Base64 image data (no data-URL head); always sent compressed.
    bool drawBitmap(const XStringA& strBase64, int nX, int nY, int nWidth, bool bDither);

    // --- RFID --------------------------------------------------------------------------------------
    bool RFIDSetup(int nValue1, int nValue2, int nValue3, int nValue4);
    bool RFIDCalibration();
    bool RFIDWrite(const XStringA& strDataType, int nValue2, int nValue3, const XStringA& strData);
    bool RFIDWriteByNumber(int nTypeNumber, int nValue2, int nValue3, const XStringA& strData);
    bool RFIDPassword(const XStringA& strText1, const XStringA& strText2, const XStringA& strText3,
                      const XStringA& strText4);
    bool RFIDLock();

private:
    // Opens the port with these options; false when it did not open.
    bool OpenPort(int nPortType, const XStringA& strPortName, bool bUseReadThread, bool bUseWriteNullByte);
    // Appends the bytes of one finished command; true when at least one byte was appended.
    bool AppendLine(const XStringA& strLine);
    // Writes bytes at once and reports whether all of them reached the port.
    bool WriteAll(const unsigned char* pBytes, int nCount);
    // The opened flag is set and the port manager reports the port connected.
    bool IsPortReady() const;
    // Takes the port's lease for the job in hand, if it does not hold it yet; false when another
    // printer kept the port for the whole wait.
    bool HoldPortForJob();
    void ReleasePortFromJob();
    // Sends the status query and waits up to nTimeoutMs for the answer byte; false with the reason.
    bool AwaitStatusAnswer(int nTimeoutMs, XStringA& strReason);
    // Waits up to nTimeoutMs for one byte from the port; ends early when the port connects anew (the
    // query went over the connection that ended).
    bool ReadAnswerByte(int nTimeoutMs, unsigned char& byAnswer);
    // The printer answered a status query: what went before has reached it.
    void NoteAnswered();
    void NoteProblem(LabelProblem problem, const XStringA& strText);

    CZPNQueue m_cmdBuffer;
    CPortFacade m_port;
    // Bytes written since the printer last answered a status query, and the port's connection count
    // before the first of them: an answer proves delivery only over the same connection.
    long long m_nUnconfirmedBytes = 0;
    unsigned m_nUnconfirmedConnection = 0;
    bool m_bJobLease = false;
    const CZPNDeviceInfo* m_pModel = nullptr;
    XStringA m_strModelName;
    std::string* m_pCapture = nullptr;
    // Status bytes the printer sent by itself and ReadStatus has not yet consumed; one per printer, so
    // that one printer's bytes are never reported as another's.
    CStatusBacklog m_statusBacklog;
    LabelProblem m_lastProblem = LabelProblem::kNone;
    XStringA m_strProblem;
};
