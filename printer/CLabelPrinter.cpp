// The printer's connection: opening and closing its port, writing and reading bytes, the status query
// and its answer byte, the model query, and the status bytes the printer sends by itself.
#include "CLabelPrinter.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "CInfoCollector.h"
#include "CPortListMng.h"
#include "CZPNDeviceList.h"
#include "LabelStatus.h"
#include "PortTypeCodes.h"
#include "SecureWipe.h"
#include "Trace.h"

namespace {

constexpr const char* kNotConnected =
    "PRINTER IS NO CONNECTED YET. \r\nPLEASE CONNECT PRINTER USING CONNECTPRINTER FUNCTION.";
constexpr const char kStatusQuery[] = "^cu\r\n";
// The printer answers the status query within this time.
constexpr int kStatusAnswerDelay = 300;
constexpr int kModelQueryTimeout = 1000;

bool IsLabelClass(const CZPNDeviceInfo* pModel)
{
    return pModel == nullptr || pModel->GetClassNumber() == 1;
}

}  // namespace

CLabelPrinter::CLabelPrinter() = default;

CLabelPrinter::~CLabelPrinter()
{
    DisconnectPrinter();
}

bool CLabelPrinter::IsPortReady() const
{
    if (m_pCapture != nullptr) return true;
    return m_port.IsOpened() && CPortListMng::GetInstance().IsConnected(m_port.GetPortId());
}

void CLabelPrinter::CaptureTo(std::string* pSink, const CZPNDeviceInfo* pModel)
{
    m_pCapture = pSink;
    m_pModel = pSink != nullptr ? pModel : nullptr;
}

int CLabelPrinter::ConnectPrinter(int nPortType, const XStringA& strPortName)
{
    // A port still open from an earlier connection is given back first, so none is left behind.
    if (m_port.IsOpened()) DisconnectPrinter();
    const bool bOptions = nPortType != kPortTypeParallel;
    bool bOpened = m_port.Open(strPortName, nPortType, bOptions, bOptions);
    // A serial device is opened, closed and opened again: the second open starts from a clean line.
    if (bOpened && nPortType == kPortTypeSerial) {
        DisconnectPrinter();
        bOpened = m_port.Open(strPortName, nPortType, bOptions, bOptions);
    }
    if (!bOpened) return LabelStatus::kPortOpenError;

    unsigned char answer[kStatusAnswerSize] = {};
    int nRead = 0;
    if (!CheckStatusCU(answer, sizeof(answer), nRead)) {
        DisconnectPrinter();
        return LabelStatus::kUnknownError;
    }
    const unsigned char byStatus = answer[nRead - 1];
    TRACE("CLabelPrinter::ConnectPrinter", "ConnectPrinter : checkStatusCU : x%02x", byStatus);

    // Only the errors a printer reports while idle are read here; any other byte is not understood.
    int nCode = LabelStatus::kUnknownError;
    switch (byStatus) {
        case 0x00:
            if (CheckModel()) return LabelStatus::kNoError;
            nCode = LabelStatus::kUnknownModel;
            break;
        case 0x08:
            nCode = LabelStatus::kGapDetection;
            break;
        case 0x10:
            nCode = LabelStatus::kHeadOverheat;
            break;
        case 0x40:
            nCode = LabelStatus::kCoverOpen;
            break;
        case 0x80:
            nCode = LabelStatus::kPaperEmpty;
            break;
        default:
            break;
    }
    DisconnectPrinter();
    return nCode;
}

bool CLabelPrinter::DisconnectPrinter()
{
    m_port.Close();
    m_pModel = nullptr;
    m_cmdBuffer.Clear();
    m_strModelName.Empty();
    return true;
}

int CLabelPrinter::Write(const unsigned char* pBytes, int nCount)
{
    if (!IsPortReady()) {
        TRACE_ERROR("CLabelPrinter::Write", "%s", kNotConnected);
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
    return CPortListMng::GetInstance().Write(m_port.GetPortId(), pBytes, nCount);
}

int CLabelPrinter::Write(const CZPNQueue& buffer)
{
    return Write(buffer.GetData(), buffer.GetLength());
}

int CLabelPrinter::Read(unsigned char* pBuffer, int nCount)
{
    if (!IsPortReady()) {
        TRACE_ERROR("CLabelPrinter::Read", "%s", kNotConnected);
        return 0;
    }
    if (pBuffer == nullptr || nCount <= 0) return 0;
    return CPortListMng::GetInstance().Read(m_port.GetPortId(), pBuffer, nCount);
}

bool CLabelPrinter::CheckStatusCU(unsigned char* pBuffer, int nBufferSize, int& nReadCount)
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
    CPortListMng& registry = CPortListMng::GetInstance();
    registry.Clear(m_port.GetPortId());
    const auto* pQuery = reinterpret_cast<const unsigned char*>(kStatusQuery);
    if (registry.Write(m_port.GetPortId(), pQuery, sizeof(kStatusQuery) - 1) <= 0) {
        TRACE_ERROR("CLabelPrinter::CheckStatusCU", "Can't write port!");
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kStatusAnswerDelay));
    // One byte only: whatever else a printer sends stays in the port and is dropped by the next query.
    nReadCount = registry.Read(m_port.GetPortId(), pBuffer, 1);
    return nReadCount > 0;
}

int CLabelPrinter::CheckStatus()
{
    unsigned char answer[kStatusAnswerSize] = {};
    int nRead = 0;
    if (!CheckStatusCU(answer, sizeof(answer), nRead)) return LabelStatus::kUnknownError;
    TRACE("CLabelPrinter::CheckStatus", "checkStatusCU : x%02x", answer[0]);
    return LabelStatus::FromByte(answer[0], IsLabelClass(m_pModel));
}

bool CLabelPrinter::CheckModel()
{
    CInfoCollector collector(m_port.GetPortId());
    m_strModelName = collector.Query(kModelQueryTimeout);
    m_strModelName.Trim();
    m_pModel = CZPNDeviceList::GetInstance()->FindDevice(m_strModelName);
    if (m_pModel == nullptr) return false;
    const int nClass = m_pModel->GetClassNumber();
    return nClass == 1 || nClass == 7;
}

int CLabelPrinter::ReadStatus()
{
    if (m_pCapture != nullptr) return LabelStatus::kNoError;
    CPortListMng& registry = CPortListMng::GetInstance();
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
