#include "CPortNet.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "CZPNTokenizer.h"
#include "PortFailure.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

void SleepMs(int nMilliseconds)
{
    if (nMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

// The printer gets this long after a connect to close it again before the open counts it as done.
constexpr int kCloseCheckDelay = 200;
constexpr int kSecondCallDelay = 1000;
constexpr int kReconnectCloseWait = 2500;
constexpr int kReconnectRetryWait = 1000;
constexpr int kReconnectSettleWait = 300;
constexpr int kNullFailPause = 50;

}  // namespace

CPortNet::CPortNet() : m_pPinger(std::make_shared<CIcmpHelper>())
{
    m_nReadPeriod = 100;
    m_nWriteChunk = kNetWriteChunk;
}

CPortNet::~CPortNet()
{
    m_bOpen = false;
    StopReadThread();
    CloseSocket(true);
}

void CPortNet::SetPingCheck(bool bPingCheck)
{
    m_bPingCheck = bPingCheck;
}

void CPortNet::SetNetTimeouts(int nCheckTimeout, int nPingLimit, int nPingTries)
{
    m_nCheckTimeout = nCheckTimeout;
    m_nSelectTimeout = nCheckTimeout;
    m_nPingLimit = nPingLimit;
    m_nPingTries = nPingTries;
}

void CPortNet::SetWriteWaits(int nEventWait, int nWriteTimeout)
{
    m_nWriteEventWait = nEventWait;
    m_nWriteTimeout = nWriteTimeout;
}

void CPortNet::SetPingHelper(std::shared_ptr<CIcmpHelper> pHelper)
{
    std::lock_guard<std::mutex> lock(m_mutexPinger);
    m_pPinger = std::move(pHelper);
}

void CPortNet::WakeDeviceWaits()
{
    m_wakeEvent.Signal();
}

std::shared_ptr<CNetSocket> CPortNet::GetSocket()
{
    std::lock_guard<std::mutex> lock(m_mutexSocket);
    return m_pSocket;
}

bool CPortNet::CreateDeviceOption(int, const XStringA& strPortName)
{
    if (strPortName.IsEmpty()) return false;
    CZPNTokenizer tokenizer(":", strPortName.GetBuffer());
    XStringA strField;
    if (tokenizer.NextToken(strField)) m_physicalPortName = strField;
    if (tokenizer.NextToken(strField) && strField.IsNumber()) m_nTcpPort = strField.ToInt();

    if (CNetSocket::ParseIPv4(m_physicalPortName, nullptr) && m_nTcpPort >= 1 && m_nTcpPort <= 65535)
        return true;
    TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::CreateDeviceOption", "Invalid port name : %s",
                       strPortName.GetBuffer());
    return false;
}

bool CPortNet::ConnectSocket()
{
    auto pSocket = std::make_shared<CNetSocket>();
    int nResult = pSocket->Create();
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ConnectSocket", "-SOCKET_ERROR=%d", -nResult);
        return false;
    }
    // An address or port that is not valid fails here without a packet being sent anywhere.
    nResult = pSocket->StartConnect(m_physicalPortName, m_nTcpPort);
    if (nResult < 0 && nResult != -EINPROGRESS) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ConnectSocket", "-(blocking mode=%d) : WSAGetLastError=%d",
                           0, -nResult);
        return false;
    }
    if (!CheckWriteFD(*pSocket, m_nCheckTimeout)) {
        SetSOLinger(*pSocket);
        nResult = pSocket->Close();
        if (nResult < 0) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ConnectSocket", "error closesocket WSAGetLastError=%d",
                               -nResult);
        }
        return false;
    }
    if (!SetKeepAlive(*pSocket)) return false;
    // A status query after a job is a few bytes the printer must have at once: held back until the
    // job's last segment is acknowledged, every answer would come a delayed acknowledgement late.
    nResult = pSocket->SetNoDelay();
    if (nResult < 0)
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ConnectSocket", "TCP_NODELAY not set, error=%d", -nResult);
    nResult = pSocket->SetSendWait(std::min(m_nWriteEventWait, m_nWriteTimeout));
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ConnectSocket", "send time-out not set, error=%d", -nResult);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexSocket);
        m_pSocket = std::move(pSocket);
    }
    NoteNewConnection();
    return true;
}

bool CPortNet::CheckWriteFD(const CNetSocket& socket, int nMilliseconds)
{
    int nError = 0;
    const NetWait result = socket.WaitWritable(nMilliseconds, m_wakeEvent.GetFd(), &nError);
    if (result == NetWait::kFailed) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::CheckWriteFD", "select error:GLE[%d]", -nError);
        return false;
    }
    // Writable is not yet connected: a refused connect also reports writable, with its error pending.
    nError = result == NetWait::kReady ? socket.TakePendingError() : 0;
    if (result == NetWait::kReady && nError == 0) return true;
    TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::CheckWriteFD", "FD_ISSET return fail");
    if (nError != 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::CheckWriteFD", "connect error=%d (%@)", -nError,
                           CNetSocket::ErrorText(nError));
    }
    return false;
}

void CPortNet::SetSOLinger(const CNetSocket& socket)
{
    const int nResult = socket.SetLinger(kLingerSeconds);
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::SetSOLinger",
                           "setsockopt(SO_LINGER) failed with error code %d", -nResult);
    }
}

bool CPortNet::SetKeepAlive(const CNetSocket& socket)
{
    const int nResult = socket.SetKeepAlive(kKeepAliveTime, kKeepAliveInterval);
    if (nResult == 0) return true;
    TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::SetKeepAlive",
                       "WSAIotcl(SIO_KEEPALIVE_VALS) failed with error code %d", -nResult);
    return false;
}

void CPortNet::CloseSocket(bool bAbortive)
{
    std::shared_ptr<CNetSocket> pSocket;
    {
        std::lock_guard<std::mutex> lock(m_mutexSocket);
        pSocket.swap(m_pSocket);
    }
    if (pSocket == nullptr) return;
    if (!bAbortive) {
        pSocket->Shutdown();
        SetSOLinger(*pSocket);
    }
    // The last owner closes the descriptor as it lets go: here, or a writer still waiting on it, whose
    // waits the shutdown has already ended. Closing it here while that writer polls it would let the
    // number be reused under the writer.
}

bool CPortNet::ReceiveFINPacket()
{
    const std::shared_ptr<CNetSocket> pSocket = GetSocket();
    if (pSocket == nullptr) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReceiveFINPacket", "WSAEnumNetworkEvents error=%d", EBADF);
        return true;
    }
    int nError = 0;
    if (!pSocket->PeerClosed(&nError)) return false;
    TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReceiveFINPacket", "receive FIN packet=%d", -nError);
    return true;
}

bool CPortNet::OpenPort()
{
    CPortInterface::OpenPort();
    m_wakeEvent.Reset();
    m_bPingOkSeen = false;
    bool bConnected = ConnectSocket();
    if (bConnected) {
        // A printer that takes one connection at a time may accept and close at once; one more try.
        SleepMs(kCloseCheckDelay);
        if (ReceiveFINPacket()) {
            CloseSocket(false);
            SleepMs(kSecondCallDelay);
            TRACE_DEVICE(m_nPortId, "CPortNet::OpenPort", "second call");
            bConnected = ConnectSocket();
        }
    }
    if (!bConnected) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::OpenPort", "-fail to connected. retry(%d)", 1);
        return false;
    }
    m_bOpen = true;
    m_bIsAlive = true;
    m_bReconnect = false;
    m_nConnectState = kConnectStateOnline;
    TRACE_DEVICE(m_nPortId, "CPortNet::OpenPort", "-Success");
    StartReadThread();
    CheckConnectionMode();
    return true;
}

void CPortNet::ClosePort()
{
    m_bOpen = false;
    m_bIsAlive = false;
    m_bReconnect = false;
    // The read thread stops first, so that it cannot reconnect behind the close.
    StopReadThread();
    CloseSocket(true);
    TRACE_DEVICE(m_nPortId, "CPortNet::ClosePort", "-Success");
    CPortInterface::ClosePort();
}

int CPortNet::ReadPortAvailable()
{
    const std::shared_ptr<CNetSocket> pSocket = GetSocket();
    if (pSocket == nullptr) return 0;
    return std::max(pSocket->Available(), 0);
}

int CPortNet::WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortNet::WritePort", "+(writeLen : %d)", nLength);
    bool bRefused = false;
    if (!m_bOpen) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "m_open fail");
        bRefused = true;
    }
    if (!m_bIsAlive) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "m_bIsAlive fail");
        bRefused = true;
    }
    if (nLength <= 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "invalid writeLen : %d", nLength);
        bRefused = true;
    }
    if (pBytes == nullptr) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "writeBuffer is NULL");
        bRefused = true;
    }
    const std::shared_ptr<CNetSocket> pSocket = bRefused ? nullptr : GetSocket();
    if (pSocket == nullptr) {
        if (!bRefused) TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "m_open fail");
        return -1;
    }

    // Each send waits for room itself (up to the event wait) and goes on as room appears, so a large
    // write takes few, large sends rather than one for every small writable moment.
    int nSent = 0;
    while (nSent < nLength) {
        int nResult;
        {
            std::lock_guard<std::mutex> lock(m_mutexSend);
            nResult = pSocket->SendWaiting(pBytes + nSent, nLength - nSent);
        }
        if (nResult > 0) {
            nSent += nResult;
            if (nSent < nLength && !m_bOpen) {
                TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "m_bOpen is false");
                break;
            }
            continue;
        }
        // Any failure but a full buffer leaves the stream in doubt: off-line, and the next round connects.
        if (nResult < 0 && PortActionFor(nResult) != PortAction::kRetry) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort",
                               "-Fail(%d/%d), WSAGLE=%d and connect status off-line", -1, nLength, -nResult);
            TraceBinary(m_nPortId, pBytes, nSent);
            GoOffline();
            return -1;
        }
        // No room for the whole event wait: the caller decides whether to try again.
        TRACE_DEVICE(m_nPortId, "CPortNet::WritePort", "write buffer is full : currentTime %d",
                     static_cast<int>(GetTickCountMs()));
        if (!m_bOpen) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "m_bOpen is false");
        } else {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "FD_WRITE timeout(%d)", m_nWriteEventWait);
        }
        break;
    }

    // The bytes that did go out are reported even when the wait for room ended the call: the caller
    // goes on after them, so that none is sent twice.
    TraceBinary(m_nPortId, pBytes, nSent);
    PauseAfterWrite(nSent, nAfterSleep);
    if (nSent == nLength) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortNet::WritePort", "-Success write %d bytes", nSent);
    } else {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WritePort", "- Fail (%d/%d)", nSent, nLength);
    }
    return nSent;
}

int CPortNet::ReadPort(unsigned char* pBuffer, int nLength)
{
    CheckLiveness();
    if (!m_bIsAlive) {
        if (m_nConnectState == kConnectStateOnline) {
            TRACE_DEVICE(m_nPortId, "CPortNet::ReadPort", "power status off-line");
        }
        GoOffline();
        return 0;
    }
    if (m_bReconnect) {
        Reconnect();
        return 0;
    }
    if (ReceiveFINPacket()) {
        MarkPeerClosed();
        return 0;
    }
    if (!m_bOpen || !m_bIsAlive || IsStopRequested()) return 0;

    const std::shared_ptr<CNetSocket> pSocket = GetSocket();
    if (pSocket == nullptr || pBuffer == nullptr || nLength <= 0) return 0;
    const int nReceived = ReceiveInto(*pSocket, pBuffer, std::min(nLength, kReadBufferSize));
    if (nReceived != 0) return std::max(nReceived, 0);
    ProbeIdleLine();
    return 0;
}

void CPortNet::CheckLiveness()
{
    if (!IsPingCheckActive()) return;
    std::shared_ptr<CIcmpHelper> pPinger;
    {
        std::lock_guard<std::mutex> lock(m_mutexPinger);
        pPinger = m_pPinger;
    }
    int nTries = 0;
    while (!IsStopRequested() && pPinger != nullptr) {
        if (m_bPingOkSeen && GetTickCountMs() - m_dwLastPingOk < m_nPingInterval) break;
        const int nRoundTrip =
            pPinger->Ping(m_physicalPortName, CIcmpHelper::kReplyWait, m_wakeEvent.GetFd());
        if (nRoundTrip == CIcmpHelper::kUnavailable) {
            m_bPingUnavailable = true;
            TRACE_DEVICE(
                m_nPortId, "CPortNet::ReadPort",
                "no ICMP echo on this system: the connection alone tells whether the printer is there");
            return;
        }
        if (IsStopRequested()) return;
        if (nRoundTrip >= 0 && nRoundTrip <= m_nPingLimit) {
            m_dwLastPingOk = GetTickCountMs();
            m_bPingOkSeen = true;
            m_bIsAlive = true;
            break;
        }
        ++nTries;
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "%d ping check fail", nTries);
        if (nTries >= m_nPingTries) {
            m_bIsAlive = false;
            break;
        }
    }
    if (!m_bIsAlive) TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "Ping fail.");
}

void CPortNet::Reconnect()
{
    if (m_bOpen) {
        m_bOpen = false;
        CloseSocket(false);
        TRACE_DEVICE(m_nPortId, "CPortNet::ReadPort", "Socket is close and sleep");
        if (WaitTerminate(kReconnectCloseWait)) return;
    }
    if (IsStopRequested()) return;
    if (!ConnectSocket()) {
        WaitTerminate(kReconnectRetryWait);
        return;
    }
    m_bOpen = true;
    if (WaitTerminate(kReconnectSettleWait)) return;
    if (ReceiveFINPacket()) {
        MarkPeerClosed();
        return;
    }
    m_nConnectState = kConnectStateOnline;
    m_bReconnect = false;
    if (!IsPingCheckActive()) m_bIsAlive = true;
    TRACE_DEVICE(m_nPortId, "CPortNet::ReadPort", "Socket reopen success. power status on-line");
}

void CPortNet::GoOffline()
{
    m_nConnectState = kConnectStateOffline;
    m_bReconnect = true;
}

void CPortNet::MarkPeerClosed()
{
    // m_bOpen stays set, so that the next round closes this socket before it connects again.
    m_bOpen = true;
    m_bReconnect = true;
}

void CPortNet::MarkSocketUnusable()
{
    // Nothing is left to close gracefully: the next round only builds a new socket.
    m_bOpen = false;
    m_bReconnect = true;
}

int CPortNet::ReceiveInto(const CNetSocket& socket, unsigned char* pBuffer, int nLength)
{
    int nError = 0;
    const NetWait result = socket.WaitReadable(m_nSelectTimeout, m_wakeEvent.GetFd(), &nError);
    if (result == NetWait::kWoken) return -1;
    if (result == NetWait::kFailed) {
        // A wait that cannot be made says the socket is unusable; the next round builds a new one.
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "select error:GLE[%d]", -nError);
        MarkSocketUnusable();
        return 0;
    }
    if (result == NetWait::kTimeout) return 0;

    const int nReceived = socket.Receive(pBuffer, nLength);
    if (nReceived >= 0) return nReceived;
    const PortFailureRule rule = LookUpPortFailure(nReceived);
    if (rule.action == PortAction::kRetry) return 0;
    TRACE_DEVICE(m_nPortId, "CPortNet::ReadPort", "WSAGLE[%d]", -nReceived);
    if (rule.action == PortAction::kFail) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "fail");
        return -1;
    }
    // A dead socket and a printer that does not answer alike: off-line, and the next round connects.
    if (rule.kind == PortFailure::kPeerClosed) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "WSAECONNRESET");
    } else {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::ReadPort", "power status off-line. recv SOCKET_ERROR");
    }
    GoOffline();
    return -1;
}

void CPortNet::ProbeIdleLine()
{
    if (IsStopRequested() || m_bWriting) return;
    const std::int64_t nNow = GetTickCountMs();
    if (nNow - m_dwLastNullByte < m_nNullByteInterval) return;
    m_dwLastNullByte = nNow;
    WriteNullByte();
}

bool CPortNet::WriteNullByte()
{
    if (!m_bUseWriteNullByte) return true;
    const std::shared_ptr<CNetSocket> pSocket = GetSocket();
    if (pSocket == nullptr) return true;
    TRACE_DEVICE(m_nPortId, "CPortNet::WriteNullByte", "NULL byte write");
    const unsigned char byNull = 0x00;
    int nResult;
    {
        // Under the send lock a write that has begun is seen, so the byte never lands inside it.
        std::lock_guard<std::mutex> lock(m_mutexSend);
        if (m_bWriting) return true;
        nResult = pSocket->Send(&byNull, 1);
    }
    if (nResult == 1 || (nResult < 0 && PortActionFor(nResult) == PortAction::kRetry)) return true;
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WriteNullByte",
                           "NULL Write Fail. power status off-line. GLE=%d", -nResult);
        m_bOpen = false;
        SleepMs(kNullFailPause);
        GoOffline();
        return false;
    }
    TRACE_DEVICE_ERROR(m_nPortId, "CPortNet::WriteNullByte", "NULL byte writing is fail");
    return false;
}
