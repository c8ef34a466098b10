// The printer's connection: opening and closing its port, writing and reading bytes, the status query
// and its answer byte, the model query, and the status bytes the printer sends by itself. The traces
// keep the driver's name, CLabelPrinter, under which the trace files have always shown them.
#include "CLabelConnection.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "CInfoCollector.h"
#include "CPortLeaseGuard.h"
#include "CPortListMng.h"
#include "CZPNDeviceList.h"
#include "LabelStatus.h"
#include "PortTypeCodes.h"
#include "SecureWipe.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

constexpr const char* kNotConnected =
    "PRINTER IS NO CONNECTED YET. \r\nPLEASE CONNECT PRINTER USING CONNECTPRINTER FUNCTION.";
constexpr const char kStatusQuery[] = "^cu\r\n";
// After a label that broke off: a line end closes a half line the cut left, then the buffer's clear.
constexpr const char kClearAfterCut[] = "\r\nCB\r\n";
// The printer answers the status query within this time; the wait ends with the answer's first byte.
constexpr int kStatusAnswerWait = 1300;
constexpr int kModelQueryTimeout = 1000;
// The confirmation's wait: a base, a part for every KB written, a cap.
constexpr int kConfirmBaseMs = 10000;
constexpr int kConfirmMaxMs = 120000;
constexpr long long kConfirmBytesPerMs = 100;
// One wait for the answer byte before the connection count is looked at again; a port without a read
// thread is read one byte at a time with the shorter time-out.
constexpr int kAnswerSliceMs = 100;
constexpr int kByteReadMs = 50;

bool IsLabelClass(const CZPNDeviceInfo* pModel)
{
    return pModel == nullptr || pModel->GetClassNumber() == 1;
}

}  // namespace

CLabelConnection::CLabelConnection(CZPNQueue& cmdBuffer) : m_cmdBuffer(cmdBuffer)
{}

CLabelConnection::~CLabelConnection()
{
    DisconnectPrinter();
}

bool CLabelConnection::IsPortReady() const
{
    if (m_pCapture != nullptr) return true;
    return m_port.IsOpened() && CPortListMng::GetInstance().IsConnected(m_port.GetPortId());
}

void CLabelConnection::CaptureTo(std::string* pSink, const CZPNDeviceInfo* pModel)
{
    m_pCapture = pSink;
    m_pModel = pSink != nullptr ? pModel : nullptr;
}

int CLabelConnection::ConnectPrinter(int nPortType, const XStringA& strPortName)
{
    // A port still open from an earlier connection is given back first, so none is left behind.
    if (m_port.IsOpened()) DisconnectPrinter();
    const bool bOptions = nPortType != kPortTypeParallel;
    if (!OpenPort(nPortType, strPortName, bOptions, bOptions)) return LabelStatus::kPortOpenError;
    const int nCode = QueryReadiness(true);
    if (nCode != LabelStatus::kNoError) {
        DisconnectPrinter();
        return nCode;
    }
    m_nPortType = nPortType;
    m_strPortName = strPortName;
    m_nIdentifiedConnection = CPortListMng::GetInstance().GetConnectionCount(m_port.GetPortId());
    return nCode;
}

int CLabelConnection::ResumeConnection(int nPortType, const XStringA& strPortName)
{
    if (!IsSameConnection(nPortType, strPortName)) {
        TRACE("CLabelPrinter::ConnectPrinter",
              "the connection kept open has gone or changed: connecting anew");
        return ConnectPrinter(nPortType, strPortName);
    }
    const int nCode = QueryReadiness(false);
    if (nCode == LabelStatus::kUnknownError && m_lastProblem == LabelProblem::kNotWritten) {
        // The printer may have ended the connection while it was idle (switched off and on, say) before
        // the port noticed. Nothing of the job has gone out yet: a new connection is tried.
        TRACE("CLabelPrinter::ConnectPrinter", "the connection kept open did not answer: connecting anew");
        ClearLastProblem();
        return ConnectPrinter(nPortType, strPortName);
    }
    if (nCode != LabelStatus::kNoError) DisconnectPrinter();
    return nCode;
}

bool CLabelConnection::IsSameConnection(int nPortType, const XStringA& strPortName) const
{
    return m_pCapture == nullptr && m_pModel != nullptr && IsPortReady() && nPortType == m_nPortType &&
           strPortName == m_strPortName &&
           CPortListMng::GetInstance().GetConnectionCount(m_port.GetPortId()) == m_nIdentifiedConnection;
}

int CLabelConnection::QueryReadiness(bool bAskModel)
{
    // The clear goes before the status query, so that the query does not land in a half line either.
    if (!SendPendingClear()) {
        NoteProblem(LabelProblem::kNotWritten, "the clear after a cut label could not be sent");
        return LabelStatus::kUnknownError;
    }
    unsigned char answer[kStatusAnswerSize] = {};
    int nRead = 0;
    if (!CheckStatusCU(answer, sizeof(answer), nRead)) {
        NoteProblem(LabelProblem::kNotWritten, "no answer to the status query");
        return LabelStatus::kUnknownError;
    }
    const unsigned char byStatus = answer[nRead - 1];
    TRACE("CLabelPrinter::ConnectPrinter", "ConnectPrinter : checkStatusCU : x%02x", byStatus);

    // Only the errors a printer reports while idle are read here; any other byte is not understood.
    switch (byStatus) {
        case 0x00:
            if (!bAskModel || CheckModel()) return LabelStatus::kNoError;
            return LabelStatus::kUnknownModel;
        case 0x08:
            return LabelStatus::kGapDetection;
        case 0x10:
            return LabelStatus::kHeadOverheat;
        case 0x40:
            return LabelStatus::kCoverOpen;
        case 0x80:
            return LabelStatus::kPaperEmpty;
        default:
            return LabelStatus::kUnknownError;
    }
}

bool CLabelConnection::OpenPort(int nPortType, const XStringA& strPortName, bool bUseReadThread,
                                bool bUseWriteNullByte)
{
    bool bOpened = m_port.Open(strPortName, nPortType, bUseReadThread, bUseWriteNullByte);
    // A serial device is opened, closed and opened again: the second open starts from a clean line.
    if (bOpened && nPortType == kPortTypeSerial) {
        DisconnectPrinter();
        bOpened = m_port.Open(strPortName, nPortType, bUseReadThread, bUseWriteNullByte);
    }
    return bOpened;
}

bool CLabelConnection::QueryModelName(int nPortType, const XStringA& strPortName, int nTimeoutMs,
                                      XStringA& strModel)
{
    if (m_port.IsOpened()) DisconnectPrinter();
    strModel.Empty();
    // The question is all this connection is for: no read thread, and the port closes after the answer.
    const bool bOpened = OpenPort(nPortType, strPortName, false, true);
    if (bOpened) strModel = CInfoCollector(m_port.GetPortId()).Query(nTimeoutMs);
    DisconnectPrinter();
    return bOpened;
}

bool CLabelConnection::DisconnectPrinter()
{
    ReleasePortFromJob();
    m_nUnconfirmedBytes = 0;
    m_port.Close();
    m_pModel = nullptr;
    m_cmdBuffer.Clear();
    m_strModelName.Empty();
    m_nPortType = 0;
    m_strPortName.Empty();
    return true;
}

int CLabelConnection::Write(const unsigned char* pBytes, int nCount)
{
    if (!IsPortReady()) {
        TRACE_ERROR("CLabelPrinter::Write", "%s", kNotConnected);
        NoteProblem(LabelProblem::kNotWritten, "the printer is not connected");
        return 0;
    }
    if (pBytes == nullptr || nCount <= 0) {
        TRACE_ERROR("CLabelPrinter::Write", "LENGTH IS ZERO");
        return 0;
    }
    if (m_pCapture != nullptr) {
        if (m_pCapture->size() + static_cast<std::size_t>(nCount) > kMaxCaptureBytes) {
            TRACE_ERROR("CLabelPrinter::Write", "captured job larger than %d bytes",
                        static_cast<int>(kMaxCaptureBytes));
            return 0;
        }
        m_pCapture->append(reinterpret_cast<const char*>(pBytes), static_cast<std::size_t>(nCount));
        return nCount;
    }
    if (!SendPendingClear()) {
        NoteProblem(LabelProblem::kNotWritten, "the clear after a cut label could not be sent");
        return 0;
    }
    return WriteToPort(pBytes, nCount);
}

int CLabelConnection::WriteToPort(const unsigned char* pBytes, int nCount)
{
    if (!HoldPortForJob()) return 0;
    CPortListMng& registry = CPortListMng::GetInstance();
    if (m_nUnconfirmedBytes == 0) m_nUnconfirmedConnection = registry.GetConnectionCount(m_port.GetPortId());
    // Counted before the write: bytes of a write that fails part-way may still reach the printer.
    m_nUnconfirmedBytes += nCount;
    const int nWritten = registry.Write(m_port.GetPortId(), pBytes, nCount);
    if (nWritten != nCount) {
        NoteProblem(LabelProblem::kNotWritten, "the printer did not take the bytes");
        m_bClearPending = true;
    }
    return nWritten;
}

bool CLabelConnection::SendPendingClear()
{
    if (!m_bClearPending || m_pCapture != nullptr) return true;
    const auto* pClear = reinterpret_cast<const unsigned char*>(kClearAfterCut);
    constexpr int nClear = sizeof(kClearAfterCut) - 1;
    m_bClearPending = false;
    if (WriteToPort(pClear, nClear) != nClear) return false;
    TRACE("CLabelPrinter::Write", "a label broke off before: the printer's buffer is cleared first");
    return true;
}

bool CLabelConnection::HoldPortForJob()
{
    if (m_bJobLease) return true;
    m_bJobLease = CPortListMng::GetInstance().AcquireLease(m_port.GetPortId(), CPortLease::kTurnWaitMs);
    if (!m_bJobLease) TRACE_ERROR("CLabelPrinter::Write", "the port stayed in use by another printer");
    return m_bJobLease;
}

void CLabelConnection::ReleasePortFromJob()
{
    if (!m_bJobLease) return;
    m_bJobLease = false;
    CPortListMng::GetInstance().ReleaseLease(m_port.GetPortId());
}

int CLabelConnection::ConfirmTimeout(long long nBytes)
{
    return static_cast<int>(
        std::min<long long>(kConfirmBaseMs + std::max(nBytes, 0LL) / kConfirmBytesPerMs, kConfirmMaxMs));
}

bool CLabelConnection::ConfirmDelivery(XStringA& strReason)
{
    bool bConfirmed = true;
    if (m_nUnconfirmedBytes > 0) {
        const long long nBytes = m_nUnconfirmedBytes;
        bConfirmed = AwaitStatusAnswer(ConfirmTimeout(nBytes), strReason);
        if (bConfirmed)
            TRACE("CLabelPrinter::ConfirmDelivery", "the printer took the %lld bytes of the job", nBytes);
        // Unconfirmed bytes may be the first part of a label.
        if (!bConfirmed) m_bClearPending = true;
        m_nUnconfirmedBytes = 0;
    }
    ReleasePortFromJob();
    return bConfirmed;
}

bool CLabelConnection::AwaitStatusAnswer(int nTimeoutMs, XStringA& strReason)
{
    if (!IsPortReady()) {
        strReason = "the printer's connection is closed";
        return false;
    }
    const int nPortId = m_port.GetPortId();
    CPortLeaseGuard turn(nPortId, CPortLease::kTurnWaitMs);
    if (!turn.IsHeld()) {
        strReason = "the port stayed in use by another printer";
        return false;
    }
    CPortListMng& registry = CPortListMng::GetInstance();
    registry.Clear(nPortId);
    const auto* pQuery = reinterpret_cast<const unsigned char*>(kStatusQuery);
    if (registry.Write(nPortId, pQuery, sizeof(kStatusQuery) - 1) != sizeof(kStatusQuery) - 1) {
        strReason = "the status query could not be sent";
        return false;
    }
    unsigned char byAnswer = 0;
    if (!ReadAnswerByte(nTimeoutMs, byAnswer)) {
        if (registry.GetConnectionCount(nPortId) != m_nUnconfirmedConnection) {
            strReason = "the connection to the printer ended and was made anew";
        } else {
            strReason.Format("no answer to the status query within %d ms", nTimeoutMs);
        }
        return false;
    }
    return true;
}

bool CLabelConnection::ReadAnswerByte(int nTimeoutMs, unsigned char& byAnswer)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    const int nPortId = m_port.GetPortId();
    const bool bReadThread = registry.GetUseReadThread(nPortId);
    const std::int64_t nDeadline = GetTickCountMs() + nTimeoutMs;
    CZPNQueue input(1);
    for (;;) {
        // Bytes and query went over a connection that has ended: no answer can come over the new one.
        if (registry.GetConnectionCount(nPortId) != m_nUnconfirmedConnection) return false;
        const std::int64_t nStart = GetTickCountMs();
        const std::int64_t nLeft = nDeadline - nStart;
        if (nLeft <= 0) return false;
        const int nSlice =
            static_cast<int>(std::min<std::int64_t>(nLeft, bReadThread ? kAnswerSliceMs : kByteReadMs));
        input.Clear();
        if (registry.Read(nPortId, input, 1, nSlice) > 0 && input.GetLength() > 0) {
            byAnswer = input.GetData()[0];
            return true;
        }
        // A port that is reconnecting reads nothing at once: the rest of the slice is waited out.
        const std::int64_t nRest = nSlice - (GetTickCountMs() - nStart);
        if (nRest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(nRest));
    }
}

void CLabelConnection::NoteAnswered()
{
    if (CPortListMng::GetInstance().GetConnectionCount(m_port.GetPortId()) == m_nUnconfirmedConnection)
        m_nUnconfirmedBytes = 0;
}

void CLabelConnection::NoteProblem(LabelProblem problem, const XStringA& strText)
{
    m_lastProblem = problem;
    m_strProblem = strText;
}

void CLabelConnection::ClearLastProblem()
{
    m_lastProblem = LabelProblem::kNone;
    m_strProblem.Empty();
}

int CLabelConnection::Write(const CZPNQueue& buffer)
{
    return Write(buffer.GetData(), buffer.GetLength());
}

int CLabelConnection::Read(unsigned char* pBuffer, int nCount)
{
    if (!IsPortReady()) {
        TRACE_ERROR("CLabelPrinter::Read", "%s", kNotConnected);
        return 0;
    }
    if (pBuffer == nullptr || nCount <= 0) return 0;
    return CPortListMng::GetInstance().Read(m_port.GetPortId(), pBuffer, nCount);
}

bool CLabelConnection::CheckStatusCU(unsigned char* pBuffer, int nBufferSize, int& nReadCount)
{
    nReadCount = 0;
    if (!IsPortReady()) {
        TRACE_ERROR("CLabelPrinter::CheckStatusCU", "%s", kNotConnected);
        return false;
    }
    if (pBuffer == nullptr || nBufferSize < 1) return false;
    if (m_pCapture != nullptr) {
        // A captured job has no printer: its status is "no error".
        pBuffer[0] = 0x00;
        nReadCount = 1;
        return true;
    }
    CPortLeaseGuard turn(m_port.GetPortId(), CPortLease::kTurnWaitMs);
    if (!turn.IsHeld()) return false;
    CPortListMng& registry = CPortListMng::GetInstance();
    registry.Clear(m_port.GetPortId());
    const auto* pQuery = reinterpret_cast<const unsigned char*>(kStatusQuery);
    if (registry.Write(m_port.GetPortId(), pQuery, sizeof(kStatusQuery) - 1) <= 0) {
        TRACE_ERROR("CLabelPrinter::CheckStatusCU", "Can't write port!");
        return false;
    }
    // One byte only: whatever else a printer sends stays in the port and is dropped by the next query.
    CZPNQueue input(1);
    if (registry.Read(m_port.GetPortId(), input, 1, kStatusAnswerWait) > 0 && input.GetLength() > 0) {
        pBuffer[0] = input.GetData()[0];
        nReadCount = 1;
        NoteAnswered();
    }
    return nReadCount > 0;
}

int CLabelConnection::CheckStatus()
{
    unsigned char answer[kStatusAnswerSize] = {};
    int nRead = 0;
    if (!CheckStatusCU(answer, sizeof(answer), nRead)) return LabelStatus::kUnknownError;
    TRACE("CLabelPrinter::CheckStatus", "checkStatusCU : x%02x", answer[0]);
    return LabelStatus::FromByte(answer[0], IsLabelClass(m_pModel));
}

bool CLabelConnection::CheckModel()
{
    CInfoCollector collector(m_port.GetPortId());
    m_strModelName = collector.Query(kModelQueryTimeout);
    m_strModelName.Trim();
    m_pModel = CZPNDeviceList::GetInstance()->FindDevice(m_strModelName);
    if (m_pModel == nullptr) return false;
    const int nClass = m_pModel->GetClassNumber();
    return nClass == 1 || nClass == 7;
}

int CLabelConnection::ReadStatus()
{
    if (m_pCapture != nullptr) return LabelStatus::kNoError;
    CPortListMng& registry = CPortListMng::GetInstance();
    // Bytes a printer sharing the port is waiting for as an answer are not taken as status here.
    CPortLeaseGuard turn(m_port.GetPortId(), CPortLease::kTurnWaitMs);
    // Only what has come is read, so that a printer with nothing to say does not hold the caller.
    unsigned char input[CStatusBacklog::kCapacity];
    int nRead = 0;
    const int nAvailable =
        IsPortReady() ? std::min(registry.ReadAvailable(m_port.GetPortId()), CStatusBacklog::kCapacity)
                      : CStatusBacklog::kCapacity;  // Read traces the closed port
    if (nAvailable > 0) nRead = Read(input, nAvailable);
    if (nRead > 0) {
        TRACE("CLabelPrinter::ReadStatus", "nReaded=%d in ReadStatus", nRead);
        const int nKept = m_statusBacklog.Append(input, nRead);
        if (nKept < nRead) {
            TRACE_ERROR("CLabelPrinter::ReadStatus", "status backlog full: %d bytes dropped", nRead - nKept);
        }
        SecureWipe(input, static_cast<std::size_t>(nRead));
    }
    unsigned char byStatus = 0;
    const int nCode =
        m_statusBacklog.Take(byStatus) ? LabelStatus::FromByte(byStatus, true) : LabelStatus::kNothingWaiting;
    TRACE("CLabelPrinter::ReadStatus", "ReadStatus=%d", nCode);
    return nCode;
}
