#include "CPortCom.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "CDevManHelper.h"
#include "CDosDeviceMap.h"
#include "CZPNTokenizer.h"
#include "PortFailure.h"
#include "Trace.h"

namespace {

// The device gets this long after its open before the line is set, as a freshly plugged adapter needs.
constexpr int kOpenSettleDelay = 50;
constexpr int kReopenSettleWait = 1000;
constexpr int kBluetoothRetryWait = 2000;

void SleepMs(int nMilliseconds)
{
    if (nMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

// A decimal field: digits only (a leading minus allowed), at most 9 of them.
bool ParseDecimal(const XStringA& strField, int& nValue)
{
    if (strField.IsEmpty() || strField.GetLength() > 10 || !strField.IsNumber() || strField.Equals("-"))
        return false;
    nValue = strField.ToInt();
    return true;
}

// A letter of the list (any case) gives its index; any other text must be a decimal number.
bool ParseCode(const XStringA& strField, const char* pszLetters, int& nValue)
{
    if (strField.GetLength() == 1) {
        const char cUpper = static_cast<char>(strField.GetBuffer()[0] & ~0x20);
        for (int i = 0; pszLetters[i] != '\0'; ++i) {
            if (pszLetters[i] != cUpper) continue;
            nValue = i;
            return true;
        }
    }
    return ParseDecimal(strField, nValue);
}

const char* FlowText(int nFlow)
{
    switch (nFlow) {
        case CSerialDevice::kFlowDtrDsr:
            return "flowControl DTR/DSR";
        case CSerialDevice::kFlowXonXoff:
            return "flowControl Xon/Xoff";
        default:
            return "flowControl is None";
    }
}

}  // namespace

CPortCom::CPortCom()
{
    m_nReadPeriod = 100;
}

CPortCom::~CPortCom()
{
    m_bOpen = false;
    m_bReopen = false;
    StopReadThread();
    CloseDevice(false);
}

void CPortCom::SetDeviceSwitching(bool bSwitching)
{
    m_bDeviceSwitching = bSwitching;
}

void CPortCom::SetModemChecks(bool bCheckCts, bool bCheckDsr)
{
    m_bCheckCts = bCheckCts;
    m_bCheckDsr = bCheckDsr;
}

void CPortCom::SetModemLineReader(ModemLineReader reader)
{
    std::lock_guard<std::mutex> lock(m_mutexLines);
    m_modemLineReader = std::move(reader);
}

void CPortCom::WakeDeviceWaits()
{
    m_wakeEvent.Signal();
}

std::shared_ptr<CSerialDevice> CPortCom::GetDevice()
{
    std::lock_guard<std::mutex> lock(m_mutexDevice);
    return m_pDevice;
}

void CPortCom::CloseDevice(bool bDrain)
{
    std::shared_ptr<CSerialDevice> pDevice;
    {
        std::lock_guard<std::mutex> lock(m_mutexDevice);
        pDevice.swap(m_pDevice);
    }
    if (pDevice == nullptr) return;
    // Bytes a write handed to the device may still be on their way to the printer: they get the write
    // time-out to leave, and only what a held line would not take in that time is dropped, so that the
    // close does not wait for it. Received bytes nobody will read go in any case. A writer still holding
    // the device closes it when it lets go; the wake event has ended its wait.
    if (bDrain) {
        const int nQueued = std::max(pDevice->OutputWaiting(), 0);
        if (!pDevice->Drain(WriteTimeout(nQueued), -1)) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::ClosePort",
                               "-(%s) : %d bytes not sent within %d ms, dropped", Label(),
                               std::max(pDevice->OutputWaiting(), 0), WriteTimeout(nQueued));
            pDevice->DiscardOutput();
        }
    }
    pDevice->FlushInput();
}

int CPortCom::WriteTimeout(int nLength) const
{
    return m_timeouts.nWriteMultiplier * nLength + m_timeouts.nWriteConstant;
}

const char* CPortCom::Label() const
{
    if (m_nPortType == kPortTypeBluetooth) return "Bluetooth";
    if (m_nPortType == kPortTypeBle) return "BLE";
    return "Serial";
}

bool CPortCom::CreateDeviceOption(int nPortType, const XStringA& strPortName)
{
    m_bNameValid = false;
    if (strPortName.IsEmpty()) return false;
    XStringA strUpper = strPortName;
    strUpper.MakeUpper();
    if (!strUpper.StartsWith("COM")) return false;

    CZPNTokenizer tokenizer(":", strUpper.GetBuffer());
    std::vector<XStringA> vecFields;
    for (XStringA strField; tokenizer.NextToken(strField);) vecFields.push_back(strField);
    if (vecFields.empty()) return false;
    m_physicalPortName = vecFields[0];
    if (!m_physicalPortName.StartsWith("COM")) return false;

    const bool bBluetooth = nPortType == kPortTypeBluetooth;
    if (!bBluetooth && static_cast<int>(vecFields.size()) > kMaxFields) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::CreateDeviceOption", "%s : more than %d fields",
                           strPortName.GetBuffer(), kMaxFields);
        return false;
    }
    // A Bluetooth link takes only the baud rate from the name.
    if (bBluetooth && vecFields.size() > 2) vecFields.resize(2);
    if (!ParseLineFields(vecFields)) return false;

    m_timeouts = PortTimeouts{2, 0, 50, 10, 5000};
    if (bBluetooth) {
        m_line.nParity = CSerialDevice::kParityNone;
        m_line.nStopBits = CSerialDevice::kStopBitsOne;
        m_line.nFlowControl = CSerialDevice::kFlowDtrDsr;
        m_line.nDataBits = 8;
        // The system's own Bluetooth stack serves every link; none of the stacks with special reads.
        m_nBtStack = kBtStackOther;
    }

    XStringA strPrefix;
    int nNumber = 0;
    if (!CDosDeviceMap::ParseName(m_physicalPortName, strPrefix, nNumber) || !(strPrefix == "COM")) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::CreateDeviceOption",
                           "%@ is no COM device name (COM1 to COM%d)", m_physicalPortName,
                           CDosDeviceMap::kMaxNumber);
        return false;
    }
    if (!CheckLineSettings()) return false;
    m_bNameValid = true;
    return true;
}

bool CPortCom::ParseLineFields(const std::vector<XStringA>& vecFields)
{
    // Field 2 the baud rate, 3 the data bits, 4 the parity, 5 the stop bits, 6 the flow control.
    int* const pTargets[] = {&m_line.nBaudRate, &m_line.nDataBits, &m_line.nParity, &m_line.nStopBits,
                             &m_line.nFlowControl};
    const char* const pszLetters[] = {"", "", "NOEMS", "", "DXN"};
    const char* const pszNames[] = {"baud rate", "data bits", "parity", "stop bits", "flow control"};
    for (std::size_t i = 1; i < vecFields.size() && i <= 5; ++i) {
        int nValue = 0;
        if (!ParseCode(vecFields[i], pszLetters[i - 1], nValue)) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::CreateDeviceOption", "%s \"%@\" is not valid",
                               pszNames[i - 1], vecFields[i]);
            return false;
        }
        *pTargets[i - 1] = nValue;
    }
    return true;
}

bool CPortCom::CheckLineSettings()
{
    const char* pszProblem = nullptr;
    int nValue = 0;
    if (!CSerialDevice::IsBaudRateSupported(m_line.nBaudRate)) {
        pszProblem = "baud rate %d is not supported";
        nValue = m_line.nBaudRate;
    } else if (m_line.nDataBits < 5 || m_line.nDataBits > 8) {
        pszProblem = "data bits %d are not supported (5 to 8)";
        nValue = m_line.nDataBits;
    } else if (m_line.nParity < CSerialDevice::kParityNone || m_line.nParity > CSerialDevice::kParitySpace) {
        pszProblem = "parity %d is not supported (0 to 4)";
        nValue = m_line.nParity;
    } else if (m_line.nStopBits < CSerialDevice::kStopBitsOne ||
               m_line.nStopBits > CSerialDevice::kStopBitsTwo) {
        pszProblem = "stop bits %d are not supported (0 to 2)";
        nValue = m_line.nStopBits;
    } else if ((m_line.nStopBits == CSerialDevice::kStopBitsOneHalf && m_line.nDataBits != 5) ||
               (m_line.nStopBits == CSerialDevice::kStopBitsTwo && m_line.nDataBits == 5)) {
        // One and a half stop bits go only with 5 data bits, two only with more.
        pszProblem = "stop bits %d do not go with these data bits";
        nValue = m_line.nStopBits;
    } else if (m_line.nFlowControl < CSerialDevice::kFlowDtrDsr ||
               m_line.nFlowControl > CSerialDevice::kFlowNone) {
        pszProblem = "flow control %d is not supported (0 to 2)";
        nValue = m_line.nFlowControl;
    }
    if (pszProblem == nullptr) return true;
    TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::CreateDeviceOption", pszProblem, nValue);
    return false;
}

bool CPortCom::OpenPort()
{
    CPortInterface::OpenPort();
    m_wakeEvent.Reset();
    m_bDeviceGone = false;
    m_bReopen = false;
    if (!OpenPortSerial()) return false;
    StartReadThread();
    CheckConnectionMode();
    return true;
}

bool CPortCom::OpenPortSerial()
{
    const char* pszLabel = Label();
    if (GetDevice() != nullptr) return m_bOpen;
    if (!m_bNameValid) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::OpenPortSerial", "-(%s) : invalid port name %@", pszLabel,
                           m_strPortName);
        return false;
    }
    const XStringA strNode = CDosDeviceMap::GetInstance()->GetNodePath(m_physicalPortName);
    auto pDevice = std::make_shared<CSerialDevice>();
    const int nResult = pDevice->Open(strNode);
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::OpenPortSerial",
                           "-(%s) : port is INVALID_HANDLE_VALUE, GetLastError(%d)", pszLabel, -nResult);
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::OpenPortSerial", "-(%s) : %@ is %@", pszLabel, strNode,
                           CDeviceNode::DescribeOpenFailure(nResult));
        return false;
    }
    SleepMs(kOpenSettleDelay);
    if (!ApplySettings(*pDevice)) return false;
    {
        std::lock_guard<std::mutex> lock(m_mutexDevice);
        m_pDevice = pDevice;
    }
    if (!CheckModemStatus()) {
        // The device stays open until ClosePort (or the read thread's next reopen).
        if (!m_bReopen)
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::OpenPortSerial", "-(%s) : the line is off-line",
                               pszLabel);
        return false;
    }
    m_bOpen = true;
    m_nConnectState = kConnectStateOnline;
    NoteNewConnection();
    TRACE_DEVICE(m_nPortId, "CPortCom::OpenPortSerial", "-(%s) success", pszLabel);
    return true;
}

bool CPortCom::ApplySettings(CSerialDevice& device)
{
    const int nResult = device.ApplyLineSettings(m_line);
    TRACE_DEVICE(m_nPortId, "CPortCom::OpenPortSerial", "%s", FlowText(m_line.nFlowControl));
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::OpenPortSerial", "-(%s) : fail to SetCommState=%d (%@)",
                           Label(), -nResult, CDeviceNode::ErrorText(nResult));
        return false;
    }
    // The time-outs bound each read and write of this port itself; nothing to set on the device. Output
    // a former user left is not dropped: a printer may still be reading it.
    device.FlushInput();
    return true;
}

bool CPortCom::OpenPortBluetooth()
{
    if (m_bDeviceSwitching) {
        // Switching the device off and back on has no form here: the device manager finds nothing to
        // switch and says so.
        TRACE_DEVICE(m_nPortId, "CPortCom::OpenPortBluetooth", "Switching Device State");
        const int nState = GetDeviceState(m_physicalPortName);
        CDevManHelper::SetUsage(m_physicalPortName, nState != kDeviceStateRunning);
    }
    return OpenPortSerial();
}

int CPortCom::ReadModemLines(unsigned* pnLines)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexLines);
        if (m_modemLineReader) return m_modemLineReader(pnLines);
    }
    const std::shared_ptr<CSerialDevice> pDevice = GetDevice();
    return pDevice != nullptr ? pDevice->GetModemLines(pnLines) : -EBADF;
}

bool CPortCom::CheckModemStatus()
{
    if (m_line.nFlowControl == CSerialDevice::kFlowXonXoff) {
        const std::shared_ptr<CSerialDevice> pDevice = GetDevice();
        return pDevice != nullptr && !pDevice->IsOutputHeld();
    }
    if (m_line.nFlowControl != CSerialDevice::kFlowDtrDsr) return true;

    unsigned nLines = 0;
    const int nResult = ReadModemLines(&nLines);
    if (nResult < 0) {
        // A device without modem lines (a pseudo-terminal) counts as both lines off; a failure is
        // traced once, not every round.
        if (!m_bModemReadFailed) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::CheckModemStatus", "fail GetCommModemStatus (%@)",
                               CDeviceNode::ErrorText(nResult));
        }
        m_bModemReadFailed = true;
        NoteFailure(nResult);
        return false;
    }
    m_bModemReadFailed = false;
    if (nLines != m_dwModemStatus) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortCom::CheckModemStatus", "change GetCommModemStatus : dwMask=%d",
                             static_cast<int>(nLines));
        m_dwModemStatus = nLines;
    }
    if (m_bCheckCts && (nLines & CSerialDevice::kModemCts) == 0) return false;
    if (m_bCheckDsr && (nLines & CSerialDevice::kModemDsr) == 0) return false;
    return true;
}

void CPortCom::NoteFailure(int nError)
{
    // A dead handle keeps the line off-line until it is opened again.
    if (PortActionFor(nError) == PortAction::kReopen) m_bDeviceGone = true;
}

bool CPortCom::ReopenIfLost()
{
    if (m_bOpen || !m_bReopen) return true;
    const bool bReopened = m_nPortType == kPortTypeBluetooth ? OpenPortBluetooth() : OpenPortSerial();
    if (!bReopened) {
        // A link that opened on a line still off starts afresh next time, after the same pause as a
        // link whose device could not be opened at all.
        CloseDevice(false);
        TRACE_DEVICE(m_nPortId, "CPortCom::ReadPort", "failed. sleep time");
        WaitTerminate(kBluetoothRetryWait);
        return false;
    }
    m_bReopen = false;
    m_bDeviceGone = false;
    TRACE_DEVICE(m_nPortId, "CPortCom::ReadPort", "retry :Success");
    return !WaitTerminate(kReopenSettleWait) && !IsStopRequested();
}

bool CPortCom::CheckLine()
{
    const bool bOnline = CheckModemStatus() && !m_bDeviceGone;
    const int nState = bOnline ? kConnectStateOnline : kConnectStateOffline;
    if (bOnline && m_nLastState != kConnectStateOnline)
        TRACE_DEVICE(m_nPortId, "CPortCom::ReadPort", "Serial On-line signal");
    if (!bOnline && m_nLastState != kConnectStateOffline)
        TRACE_DEVICE(m_nPortId, "CPortCom::ReadPort", "Serial Off-line signal");
    m_nConnectState = nState;
    m_nLastState = nState;
    if (bOnline) return true;
    // Output waiting for a printer that holds the line stays queued: the write time-out ends a write
    // to a printer that never comes back. A Bluetooth link starts afresh, also after a reopen whose
    // device opened on a line still off, which would otherwise never be tried again.
    if (m_nPortType == kPortTypeBluetooth) {
        m_bOpen = false;
        CloseDevice(false);
        m_bReopen = true;
        return false;
    }
    return m_bOpen;
}

int CPortCom::ReadPort(unsigned char* pBuffer, int nLength)
{
    if (IsStopRequested() || pBuffer == nullptr || nLength <= 0) return 0;
    if (!ReopenIfLost()) return 0;
    std::shared_ptr<CSerialDevice> pDevice = GetDevice();
    if (pDevice == nullptr) {
        if (m_nPortType == kPortTypeBluetooth) {
            TRACE_DEVICE(m_nPortId, "CPortCom::ReadPort", "failed. sleep time");
            WaitTerminate(kBluetoothRetryWait);
        }
        return 0;
    }
    if (!CheckLine()) return 0;
    return ReadAvailable(*pDevice, pBuffer, std::min(nLength, kReadBufferSize));
}

int CPortCom::ReadAvailable(CSerialDevice& device, unsigned char* pBuffer, int nLength)
{
    int nWanted = 0;
    if (m_nPortType == kPortTypeBluetooth) {
        // A link reports no byte count worth having: wait up to the read time-out for what comes.
        nWanted = kBluetoothReadSize;
        if (device.WaitReadable(m_timeouts.nReadConstant, m_wakeEvent.GetFd()) != DeviceWait::kReady)
            return 0;
    } else {
        nWanted = device.InputWaiting();
        // Nothing yet: wait up to the read time-out for it, so an answer is taken as soon as it comes.
        if (nWanted == 0 &&
            device.WaitReadable(m_timeouts.nReadConstant, m_wakeEvent.GetFd()) == DeviceWait::kReady)
            nWanted = device.InputWaiting();
        if (nWanted < 0) NoteFailure(nWanted);
        if (nWanted <= 0) return 0;
    }
    const int nRead = device.Read(pBuffer, std::min(nWanted, nLength));
    if (nRead < 0) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortCom::ReadPort", "read : %@", CDeviceNode::ErrorText(nRead));
        NoteFailure(nRead);
        return 0;
    }
    return nRead;
}

int CPortCom::WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortCom::WritePort", "+(dwWritten : %d, afterSleep : %d)", nLength,
                         nAfterSleep);
    const std::shared_ptr<CSerialDevice> pDevice = GetDevice();
    if (!m_bOpen || pDevice == nullptr || pBytes == nullptr || nLength <= 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::WritePort", "-fail to invalid parameters");
        return -1;
    }
    const int nTimeout = WriteTimeout(nLength);
    const int nSent = pDevice->Write(pBytes, nLength, nTimeout, m_wakeEvent.GetFd());
    if (nSent < 0) {
        // A printer that takes nothing for the whole write time-out fails the write rather than have it
        // retried without end.
        if (nSent == -ETIMEDOUT) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::WritePort", "-(%s) : nothing written within %d ms",
                               Label(), nTimeout);
        } else {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::WritePort", "GetLastError() : %d (%@, %s)", -nSent,
                               CDeviceNode::ErrorText(nSent), PortFailureText(ClassifyPortError(nSent)));
        }
        NoteFailure(nSent);
        return -1;
    }
    TraceBinary(m_nPortId, pBytes, nSent);
    // A write is done when its bytes have left the line, not when the system has queued them; the
    // close of the port ends the wait.
    if (!pDevice->Drain(WriteTimeout(nSent), m_wakeEvent.GetFd())) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortCom::WritePort", "-(%s) : output not sent within %d ms", Label(),
                           WriteTimeout(nSent));
        return -1;
    }
    PauseAfterWrite(nSent, nAfterSleep);
    return nSent;
}

void CPortCom::ClosePort()
{
    m_bOpen = false;
    m_bReopen = false;
    // The read thread stops first, so that a Bluetooth reopen cannot open the device again behind the
    // close; stopping it also ends a writer's wait.
    StopReadThread();
    if (GetDevice() != nullptr) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortCom::ClosePort", "call PurgeComm and CancelIo");
        CloseDevice(true);
    }
    TRACE_DEVICE(m_nPortId, "CPortCom::ClosePort", "-Success");
    CPortInterface::ClosePort();
}
