// The connection part of one label printer's driver (CLabelPrinter): its port and the model it
// identified itself as, the status query, the bytes it writes (the command buffer it shares with the
// drawing parts, and the direct writes), and the last problem an operation noted. Used by one thread at a
// time, as its printer is (the controller's worker, or a sample print while the worker holds back); it has
// no lock of its own.
//
// A job's bytes count as printed only once the printer has answered a status query sent after them
// (ConfirmDelivery): the printer reads its connection in order, so the answer proves it took the label.
// From its first write until then the job holds the port's lease, so that a printer sharing the port
// never puts its bytes or its questions in between.
//
// A write that broke off, or bytes the printer never confirmed, may have left the first part of a label
// in the printer's buffer. The next connection (and the next write on this one) then begins with a line
// end, which ends a half line, and the clear-buffer command "CB", so that the next label is not printed
// together with those remains.
#pragma once

#include <string>
#include <vector>

#include "CFileFolders.h"
#include "CLabelTally.h"
#include "CPortFacade.h"
#include "CStatusBacklog.h"
#include "CZPNQueue.h"
#include "LabelProblem.h"
#include "XStringA.h"

class CZPNDeviceInfo;

class CLabelConnection
{
public:
    // Room for the answer to the status query.
    static constexpr int kStatusAnswerSize = 128;
    // A captured job keeps at most this many bytes; a write beyond fails as a closed port's would.
    static constexpr std::size_t kMaxCaptureBytes = 256 * 1024 * 1024;
    // Files sent as they are or drawn as pictures are refused above this size.
    static constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

    // REQUIRES: cmdBuffer outlives the connection.
    explicit CLabelConnection(CZPNQueue& cmdBuffer);
    // Closes a port still open.
    ~CLabelConnection();
    CLabelConnection(const CLabelConnection&) = delete;
    CLabelConnection& operator=(const CLabelConnection&) = delete;

    // --- Connection and status -------------------------------------------------------------------
    // Opens the port, reads the status byte and identifies the model: 0 with the port left open, else
    // a status code (71 port, 72 model, 99 no answer, or the printer's error) with the port closed.
    int ConnectPrinter(int nPortType, const XStringA& strPortName);
    // For a new run of jobs on a connection an earlier run left open: when it still goes to that port and
    // is the connection the model was identified over, only the status byte is read (as ConnectPrinter
    // reads it; the model is asked once per connection); otherwise, and when the kept connection does not
    // answer, ConnectPrinter. The same codes, and the port is closed unless 0.
    int ResumeConnection(int nPortType, const XStringA& strPortName);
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
    // The last problem an operation of any part noted since ClearLastProblem, and its words.
    LabelProblem GetLastProblem() const { return m_lastProblem; }
    const XStringA& GetLastProblemText() const { return m_strProblem; }
    void NoteProblem(LabelProblem problem, const XStringA& strText);
    void ClearLastProblem();

    // --- Print and buffer control (these write to the port) ---------------------------------------
    // Sends the buffered lines with the print line for nSets labels of nCopies copies each, then empties
    // the buffer. A label the tally holds spoiled is dropped instead: nothing is sent, and it succeeds.
    bool PrintBuffer(int nSets, int nCopies);
    bool ClearBuffer();
    // A new job's labels (CLabelTally::BeginJob); a spoiled label an earlier job left unprinted in the
    // buffer is dropped, so that it is not printed with this job's label.
    void BeginJob();
    // The labels of the job in hand.
    CLabelTally& Tally() { return m_tally; }
    bool DirectDrawText(const XStringA& strText, bool bCompleteLine);
    // Sends the bytes of a file a job named: a readable regular file of at most kMaxFileBytes below the
    // folders, else false at once (ReadJobFile).
    bool PrintBinaryFile(const CFileFolders& folders, const XStringA& strPath);
    // Reads a file a job named into bytes when it is a readable regular file of at most kMaxFileBytes
    // below the folders; else false, with the problem noted (kFileOutside or kFileUnreadable).
    bool ReadJobFile(const CFileFolders& folders, const XStringA& strPath, std::vector<unsigned char>& bytes);

private:
    // Opens the port with these options; false when it did not open.
    bool OpenPort(int nPortType, const XStringA& strPortName, bool bUseReadThread, bool bUseWriteNullByte);
    // Sends a pending clear, reads the status byte and, with bAskModel, identifies the model: 0 when the
    // printer is ready, else the code ConnectPrinter returns. Leaves the port open.
    int QueryReadiness(bool bAskModel);
    // The port is open to strPortName, connected, and still on the connection the model was named over.
    bool IsSameConnection(int nPortType, const XStringA& strPortName) const;
    // Writes bytes at once and reports whether all of them reached the port.
    bool WriteAll(const unsigned char* pBytes, int nCount);
    // Writes to the opened port under the job's lease, counting the bytes as unconfirmed; a write that
    // does not go out whole leaves the clear pending. The bytes written.
    int WriteToPort(const unsigned char* pBytes, int nCount);
    // After a label that broke off: sends the line end and the clear-buffer command; true when none was
    // pending or it went out whole.
    bool SendPendingClear();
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

    CZPNQueue& m_cmdBuffer;
    CLabelTally m_tally;
    CPortFacade m_port;
    // Bytes written since the printer last answered a status query, and the port's connection count
    // before the first of them: an answer proves delivery only over the same connection.
    long long m_nUnconfirmedBytes = 0;
    unsigned m_nUnconfirmedConnection = 0;
    bool m_bJobLease = false;
    // Set from a write that broke off, or a confirmation that failed, until the clear went out; kept over
    // DisconnectPrinter: the remains of a cut label stay in the printer, not in the connection.
    bool m_bClearPending = false;
    const CZPNDeviceInfo* m_pModel = nullptr;
    XStringA m_strModelName;
    // What ConnectPrinter opened, and the port's connection count when the model answered.
    int m_nPortType = 0;
    XStringA m_strPortName;
    unsigned m_nIdentifiedConnection = 0;
    std::string* m_pCapture = nullptr;
    // Status bytes the printer sent by itself and ReadStatus has not yet consumed; one per printer, so
    // that one printer's bytes are never reported as another's.
    CStatusBacklog m_statusBacklog;
    LabelProblem m_lastProblem = LabelProblem::kNone;
    XStringA m_strProblem;
};
