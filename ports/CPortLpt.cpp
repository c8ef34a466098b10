#include "CPortLpt.h"

#include <algorithm>
#include <cerrno>

#include "CDosDeviceMap.h"
#include "CZPNTokenizer.h"
#include "PortFailure.h"
#include "Trace.h"

CPortLpt::CPortLpt()
{
    m_nReadPeriod = kReadPeriod;
}

CPortLpt::~CPortLpt()
{
    m_bOpen = false;
    StopReadThread();
    std::lock_guard<std::mutex> lock(m_mutexDevice);
    m_pDevice.reset();
}

void CPortLpt::SetStatusReader(StatusReader reader)
{
    std::lock_guard<std::mutex> lock(m_mutexStatus);
    m_statusReader = std::move(reader);
}

void CPortLpt::WakeDeviceWaits()
{
    m_wakeEvent.Signal();
}

std::shared_ptr<CParallelDevice> CPortLpt::GetDevice()
{
    std::lock_guard<std::mutex> lock(m_mutexDevice);
    return m_pDevice;
}

bool CPortLpt::CreateDeviceOption(int /*nPortType*/, const XStringA& strPortName)
{
    m_bNameValid = false;
    if (strPortName.IsEmpty()) return false;
    XStringA strUpper = strPortName;
    strUpper.MakeUpper();
    if (!strUpper.StartsWith("LPT")) return false;
    CZPNTokenizer tokenizer(":", strUpper.GetBuffer());
    XStringA strField;
    if (tokenizer.NextToken(strField)) m_physicalPortName = strField;

    m_timeouts = PortTimeouts{1, 0, 0, 1, 3000};
    TRACE_DEVICE(m_nPortId, "CPortLpt::CreateDeviceOption", "");
    m_nWriteChunk = kDefaultWriteChunk;

    XStringA strPrefix;
    int nNumber = 0;
    if (!CDosDeviceMap::ParseName(m_physicalPortName, strPrefix, nNumber) || !(strPrefix == "LPT")) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::CreateDeviceOption",
                           "%@ is no LPT device name (LPT1 to LPT%d)", m_physicalPortName,
                           CDosDeviceMap::kMaxNumber);
        return false;
    }
    if (tokenizer.NextToken(strField)) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::CreateDeviceOption", "%s : a parallel port takes no fields",
                           strPortName.GetBuffer());
        return false;
    }
    m_bNameValid = true;
    return true;
}

bool CPortLpt::OpenPort()
{
    CPortInterface::OpenPort();
    if (GetDevice() != nullptr) return m_bOpen;
    m_wakeEvent.Reset();
    if (!m_bNameValid) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::OpenPort", "-invalid port name %@", m_strPortName);
        return false;
    }
    const XStringA strNode = CDosDeviceMap::GetInstance()->GetNodePath(m_physicalPortName);
    auto pDevice = std::make_shared<CParallelDevice>();
    const int nResult = pDevice->Open(strNode);
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::OpenPort", "-port is INVALID_HANDLE_VALUE, GetLastError(%d)",
                           -nResult);
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::OpenPort", "-%@ is %@", strNode,
                           CDeviceNode::DescribeOpenFailure(nResult));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexDevice);
        m_pDevice = pDevice;
    }
    if (!CheckDeviceIoControl()) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::OpenPort", "CheckDeviceIoControl result OFFLINE");
        return false;
    }
    m_bOpen = true;
    m_nConnectState = kConnectStateOnline;
    NoteNewConnection();
    StartReadThread();
    CheckConnectionMode();
    TRACE_DEVICE(m_nPortId, "CPortLpt::OpenPort", "-Success");
    return true;
}

int CPortLpt::ReadStatus(unsigned* pnStatus)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexStatus);
        if (m_statusReader) return m_statusReader(pnStatus);
    }
    const std::shared_ptr<CParallelDevice> pDevice = GetDevice();
    return pDevice != nullptr ? pDevice->GetStatus(pnStatus) : -EBADF;
}

bool CPortLpt::CheckDeviceIoControl()
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::CheckDeviceIoControl",
                         "************ DeviceIoControl start non-overlapped *********************");
    unsigned nStatus = 0;
    const int nResult = ReadStatus(&nStatus);
    if (nResult < 0) {
        // No status is no sign of a printer: off-line, traced once until a status comes again.
        if (!m_bStatusFailed) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::CheckDeviceIoControl", "DeviceIoControl : %d (%@)",
                               -nResult, CDeviceNode::ErrorText(nResult));
        }
        m_bStatusFailed = true;
        return false;
    }
    m_bStatusFailed = false;
    TRACE_DEVICE(m_nPortId, "CPortLpt::CheckDeviceIoControl", "LPT Status : %02x \n",
                 static_cast<int>(nStatus));
    return nStatus != kOfflineStatus;
}

int CPortLpt::ReadPort(unsigned char* pBuffer, int nLength)
{
    if (IsStopRequested()) {
        TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "1st flag.");
        return 0;
    }
    const std::shared_ptr<CParallelDevice> pDevice = GetDevice();
    if (pDevice == nullptr) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::ReadPort", "m_hPort is NULL");
        return 0;
    }
    const int nState = CheckDeviceIoControl() ? kConnectStateOnline : kConnectStateOffline;
    if (nState != m_nLastState) {
        TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "LPT Power Status Changed : %d", nState);
        m_nLastState = nState;
    }
    m_nConnectState = nState;
    if (!m_bOpen) {
        TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "m_bOpen is FALSE");
        if (IsStopRequested()) TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "last flag.");
        return 0;
    }
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::ReadPort",
                         "************ ReadFile start *********************");
    const int nRead = pDevice->Read(pBuffer, std::min({nLength, kMaxReadBytes, kReadBufferSize}));
    if (nRead > 0) return nRead;
    if (nRead < 0) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::ReadPort", "read : %@", CDeviceNode::ErrorText(nRead));
    }
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::ReadPort",
                         "************ ReadFile data length zero. *********************");
    if (IsStopRequested()) {
        TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "2nd flag.");
        return 0;
    }
    if (!m_bWriting) WriteNullByte();
    if (IsStopRequested()) TRACE_DEVICE(m_nPortId, "CPortLpt::ReadPort", "last flag.");
    return 0;
}

void CPortLpt::WriteNullByte()
{
    if (!m_bUseWriteNullByte) return;
    const std::shared_ptr<CParallelDevice> pDevice = GetDevice();
    if (pDevice == nullptr) return;
    std::lock_guard<std::mutex> lock(m_mutexSend);
    // A write that began meanwhile keeps the line to itself.
    if (m_bWriting) return;
    const unsigned char byZero = 0x00;
    pDevice->Write(&byZero, 1, WriteTimeout(1), m_wakeEvent.GetFd());
    TRACE_DEVICE(m_nPortId, "CPortLpt::WriteNullByte", "NULL byte write");
}

int CPortLpt::WriteTimeout(int nLength) const
{
    return m_timeouts.nWriteMultiplier * nLength + m_timeouts.nWriteConstant;
}

int CPortLpt::WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep)
{
    const std::shared_ptr<CParallelDevice> pDevice = GetDevice();
    if (!m_bOpen || pDevice == nullptr || pBytes == nullptr || nLength <= 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::WritePort", "-fail to invalid parameters");
        return -1;
    }
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::WritePort", "call WriteFile");
    int nSent = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexSend);
        nSent = pDevice->Write(pBytes, nLength, WriteTimeout(nLength), m_wakeEvent.GetFd());
    }
    if (nSent < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortLpt::WritePort", "GetLastError() : %d (%@, %s)", -nSent,
                           CDeviceNode::ErrorText(nSent), PortFailureText(ClassifyPortError(nSent)));
        return -1;
    }
    TraceBinary(m_nPortId, pBytes, nSent);
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortLpt::WritePort", "-(%d/%d)", nSent, nLength);
    PauseAfterWrite(nSent, nAfterSleep);
    return nSent;
}

void CPortLpt::ClosePort()
{
    m_bOpen = false;
    m_wakeEvent.Signal();
    {
        std::lock_guard<std::mutex> lock(m_mutexDevice);
        m_pDevice.reset();
    }
    TRACE_DEVICE(m_nPortId, "CPortLpt::ClosePort", "-Success");
    CPortInterface::ClosePort();
}
