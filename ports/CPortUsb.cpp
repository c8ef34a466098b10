#include "CPortUsb.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "PortFailure.h"
#include "Trace.h"
#include "UsbEnumeration.h"

CPortUsb::CPortUsb()
{
    m_nReadPeriod = 100;
}

CPortUsb::~CPortUsb()
{
    m_bOpen = false;
    m_observer.UnregisterAll();
    StopReadThread();
    CloseHandle();
}

bool CPortUsb::CreateDeviceOption([[maybe_unused]] int nPortType, const XStringA& strPortName)
{
    if (strPortName.IsEmpty()) return false;
    m_physicalPortName = ResolveUsbPortName(strPortName);
    {
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        m_strDevicePath = m_physicalPortName;
    }
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::CreateDeviceOption", "m_physicalPortName:%@",
                         m_physicalPortName);
    return true;
}

XStringA CPortUsb::GetDevicePath() const
{
    std::lock_guard<std::mutex> lock(m_mutexHandle);
    return m_strDevicePath;
}

void CPortUsb::SetWriteTimeLimit(int nPerByte, int nBase)
{
    m_nWriteTimePerByte = nPerByte;
    m_nWriteTimeBase = nBase;
}

std::shared_ptr<CDeviceFile> CPortUsb::GetHandle()
{
    std::lock_guard<std::mutex> lock(m_mutexHandle);
    return m_hPort;
}

bool CPortUsb::CloseHandle()
{
    std::shared_ptr<CDeviceFile> pHandle;
    {
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        pHandle = std::move(m_hPort);
    }
    if (pHandle == nullptr) return false;
    pHandle->Cancel();
    return true;
}

std::shared_ptr<CDeviceFile> CPortUsb::MakeHandle()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        ++m_nLiveHandles;
    }
    return std::shared_ptr<CDeviceFile>(new CDeviceFile, [this](CDeviceFile* pFile) {
        delete pFile;
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        --m_nLiveHandles;
        m_condReleased.notify_all();
    });
}

bool CPortUsb::WaitHandlesReleased()
{
    // A reader or writer on a cancelled handle returns at once; the wait only covers that moment.
    std::unique_lock<std::mutex> lock(m_mutexHandle);
    return m_condReleased.wait_for(lock, std::chrono::milliseconds(kReleaseWait),
                                   [this] { return m_nLiveHandles == 0; });
}

void CPortUsb::WakeDeviceWaits()
{
    m_wakeStop.Signal();
}

bool CPortUsb::OpenPortUSB()
{
    std::lock_guard<std::mutex> reopenLock(m_mutexReopen);
    if (GetHandle() != nullptr) {
        TRACE_DEVICE(m_nPortId, "CPortUsb::OpenPortUSB", "port handle is not NULL. close and reopen.");
        CloseHandle();
    }
    // usblp admits one opener at a time: the old descriptor has to be closed before the new open.
    if (!WaitHandlesReleased()) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::OpenPortUSB", "the old handle is still in use");
    }
    const XStringA strPath = GetDevicePath();
    std::shared_ptr<CDeviceFile> pHandle = MakeHandle();
    // A name that resolved to several printers ("a|b") or none opens nothing.
    const int nResult = strPath.Find("|") >= 0 ? -ENOENT : pHandle->Open(strPath);
    if (nResult < 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::OpenPortUSB",
                           "-port is INVALID_HANDLE_VALUE, GetLastError(%d)", -nResult);
        return false;
    }
    std::shared_ptr<CDeviceFile> pOld;
    {
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        pOld = std::exchange(m_hPort, std::move(pHandle));
    }
    // Let go outside the lock, which the handle's release takes.
    if (pOld != nullptr) pOld->Cancel();
    NoteNewConnection();
    TRACE_DEVICE(m_nPortId, "CPortUsb::OpenPortUSB", "-success");
    return true;
}

bool CPortUsb::OpenPort()
{
    CPortInterface::OpenPort();
    m_wakeStop.Reset();
    if (!OpenPortUSB()) return false;
    m_bOpen = true;
    m_nConnectState = kConnectStateOnline;
    // The node is open now: a printer pulled out before the watcher's first pass is reported gone.
    m_observer.Register(GetDevicePath(), &CPortUsb::OnPresence, this, m_strPortName, true);
    StartReadThread();
    CheckConnectionMode();
    TRACE_DEVICE(m_nPortId, "CPortUsb::OpenPort", "-Success");
    return true;
}

void CPortUsb::ClosePort()
{
    m_bOpen = false;
    // After this returns the watcher calls nothing of this port any more (also when its registration
    // followed the printer to another node meanwhile).
    m_observer.UnregisterAll();
    if (CloseHandle()) TRACE_DEVICE(m_nPortId, "CPortUsb::ClosePort", "CancelIo");
    TRACE_DEVICE(m_nPortId, "CPortUsb::ClosePort", "-Success");
    CPortInterface::ClosePort();
}

int CPortUsb::ReadPort(unsigned char* pBuffer, [[maybe_unused]] int nLength)
{
    if (m_bOpen && m_nConnectState == kConnectStateOnline) {
        if (IsStopRequested() || IsQuitting()) return 0;
        const int nRead = m_bUseOverlappedIO ? ReadPortOverlapped(pBuffer) : ReadPortNonOverlapped(pBuffer);
        if (nRead > 0) {
            TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPort", "********** read bytes :%d", nRead);
            return nRead;
        }
    }
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPort", "********** read bytes :0");
    return 0;
}

int CPortUsb::ReadPortOverlapped(unsigned char* pBuffer)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPortOverlapped",
                         "****************ReadFile************************");
    const std::shared_ptr<CDeviceFile> pHandle = GetHandle();
    if (pHandle == nullptr || pBuffer == nullptr) return 0;
    const int nRead = pHandle->Read(pBuffer, kReadBufferSize, kReadWait, m_wakeStop.GetFd());
    if (IsStopRequested() || IsQuitting()) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPortOverlapped",
                             nRead > 0 ? "wait complete, but m_bTerminateThread is true"
                                       : "wait cancelled, but m_bTerminateThread is true");
        return 0;
    }
    if (nRead == 0) TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPortOverlapped", "Read wait cancelled");
    return nRead > 0 ? nRead : 0;
}

int CPortUsb::ReadPortNonOverlapped(unsigned char* pBuffer)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPortNonOverlapped", "********** start");
    const std::shared_ptr<CDeviceFile> pHandle = GetHandle();
    if (pHandle == nullptr || pBuffer == nullptr) return 0;
    const int nRead = pHandle->Read(pBuffer, kReadBufferSize, -1, m_wakeStop.GetFd());
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::ReadPortNonOverlapped", "********** read bytes :%d",
                         nRead > 0 ? nRead : 0);
    return nRead > 0 ? nRead : 0;
}

int CPortUsb::WriteOnce(const unsigned char* pBytes, int nLength, int nMilliseconds)
{
    // The handle is let go before the caller reopens the node: usblp admits one opener at a time.
    const std::shared_ptr<CDeviceFile> pHandle = GetHandle();
    return pHandle == nullptr ? -EBADF : pHandle->Write(pBytes, nLength, nMilliseconds, -1);
}

int CPortUsb::WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep)
{
    if (!m_bOpen || pBytes == nullptr || nLength <= 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::WritePort", "-fail to invalid parameters");
        return -1;
    }
    int nResult = 0;
    if (m_bUseOverlappedIO) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::WritePort", "call WriteFile");
        const long long nLimit = static_cast<long long>(nLength) * m_nWriteTimePerByte + m_nWriteTimeBase;
        const int nWritten = WriteOnce(pBytes, nLength, static_cast<int>(std::min(nLimit, 0x7FFFFFFFLL)));
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::WritePort", "GetLastError() : %d",
                             nWritten < 0 ? -nWritten : 0);
        if (nWritten > 0) {
            nResult = nWritten;
        } else if (PortActionFor(nWritten) == PortAction::kReopen) {
            ReopenAfterWriteFailure(nWritten);
            nResult = -1;
        } else {
            if (nWritten == -ETIMEDOUT) TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::WritePort", "timeout error");
            // Anything else is for the caller to try again: the printer's presence, not a write, says
            // whether it is on-line.
            nResult = 0;
        }
    } else {
        const int nWritten = WriteOnce(pBytes, nLength, -1);
        if (nWritten <= 0) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::WritePort", "GetLastError() : %d", -nWritten);
            nResult = -1;
        } else {
            nResult = nWritten;
        }
    }
    if (nResult > 0) TraceBinary(m_nPortId, pBytes, nResult);
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortUsb::WritePort", "-USB Write(dwWrittenResult : %d)", nResult);
    if (nResult != 0) PauseAfterWrite(nResult, nAfterSleep);
    return nResult;
}

void CPortUsb::ReopenAfterWriteFailure(int nError)
{
    TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::WritePort", "Failed GetLastError %d trying close/open", -nError);
    // OpenPortUSB closes a handle still open itself, under the lock that keeps the watcher's reopen
    // from interleaving with this one.
    if (OpenPortUSB()) {
        m_nConnectState = kConnectStateOnline;
    } else {
        m_nConnectState = kConnectStateOffline;
        TRACE_DEVICE_ERROR(m_nPortId, "CPortUsb::WritePort", "disconnect in write");
    }
}

bool CPortUsb::OnPresence(bool bPresent, const XStringA& strPath, void* pContext)
{
    return static_cast<CPortUsb*>(pContext)->ChangeConnectState(bPresent, strPath);
}

bool CPortUsb::ChangeConnectState(bool bPresent, const XStringA& strPath)
{
    const int nNewState = bPresent ? kConnectStateOnline : kConnectStateOffline;
    if (nNewState == m_nConnectState) return true;
    if (!bPresent) {
        TRACE_DEVICE(m_nPortId, "CPortUsb::ChangeConnectState",
                     "********************************** usb disconnect");
        if (m_bOpen) CloseHandle();
        m_nConnectState = nNewState;
        return true;
    }
    TRACE_DEVICE(m_nPortId, "CPortUsb::ChangeConnectState",
                 "**********************************  usb connect");
    if (!strPath.IsEmpty()) {
        std::lock_guard<std::mutex> lock(m_mutexHandle);
        m_strDevicePath = strPath;
    }
    // A printer that came back but cannot be opened yet stays off-line and is offered again.
    if (!OpenPortUSB()) return false;
    m_nConnectState = nNewState;
    return true;
}
