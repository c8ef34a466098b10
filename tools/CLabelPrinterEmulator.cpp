/*
 * Holds the state that callers and the service thread share. A command changes fields under
 * m_mutexState, takes a sequence number, wakes the link and blocks until the thread reports that
 * number applied; status and model are simply stored under the lock. The Wait calls sleep on
 * m_condChanged until a count fits. Start and StartPty finish the link before the thread begins,
 * and Stop joins the thread before the link goes.
 */
#include "CLabelPrinterEmulator.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "CEmulatorLink.h"
#include "SecureWipe.h"

CLabelPrinterEmulator::CLabelPrinterEmulator() = default;

CLabelPrinterEmulator::~CLabelPrinterEmulator()
{
    // Comes first because the service thread may use the record file and the record until it has
    // been joined.
    Stop();
    if (m_pRecordFile != nullptr) std::fclose(m_pRecordFile);
    SecureWipe(m_strRecorded.data(), m_strRecorded.size());
}

bool CLabelPrinterEmulator::Start(const XStringA& strAddress, int nPort)
{
    if (m_pLink != nullptr) {
        SetError("already started");
        return false;
    }
    // Kept local until listening succeeds, so a failed start leaves the object unstarted and Start
    // can be tried again.
    auto pLink = std::make_unique<CEmulatorLink>(static_cast<IEmulatorLinkOwner&>(*this));
    pLink->SetReadRate(m_nReadRate);
    XStringA strError;
    if (!pLink->Listen(strAddress, nPort, m_nReceiveBuffer, strError)) {
        SetError(strError);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexState);
        // Read back from the link, since port 0 lets the system choose.
        m_nPort = pLink->GetPort();
        m_strAddress = strAddress;
        // An earlier Stop left this true, which would make WaitApplied return without waiting.
        m_bStopRequested = false;
    }
    // The thread reaches the link through m_pLink, so the pointer has to be set before the thread
    // starts.
    m_pLink = std::move(pLink);
    m_thread = std::thread([this] { m_pLink->Run(); });
    return true;
}

bool CLabelPrinterEmulator::StartPty()
{
    if (m_pLink != nullptr) {
        SetError("already started");
        return false;
    }
    auto pLink = std::make_unique<CEmulatorLink>(static_cast<IEmulatorLinkOwner&>(*this));
    pLink->SetReadRate(m_nReadRate);
    XStringA strPath;
    XStringA strError;
    if (!pLink->OpenPty(strPath, strError)) {
        SetError(strError);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexState);
        // m_nPort stays 0 while a pty is served; only the path identifies it.
        m_strPtyPath = strPath;
        m_bStopRequested = false;
    }
    m_pLink = std::move(pLink);
    m_thread = std::thread([this] { m_pLink->Run(); });
    return true;
}

void CLabelPrinterEmulator::Stop()
{
    if (m_pLink == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(m_mutexState);
        // Set before the wake, so the cycle that the wake starts can find it.
        m_bStopRequested = true;
    }
    m_pLink->Wake();
    if (m_thread.joinable()) m_thread.join();
    // Only after the join, since Run uses the link until it returns. Destroying it closes the
    // connections, which calls back into this object, so m_mutexState is not held here.
    m_pLink.reset();
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_nPort = 0;
}

void CLabelPrinterEmulator::SetReceiveBufferSize(int nBytes)
{
    m_nReceiveBuffer = nBytes > 0 ? nBytes : 0;
}

void CLabelPrinterEmulator::SetReadRate(int nBytesPerSecond)
{
    m_nReadRate = nBytesPerSecond > 0 ? nBytesPerSecond : 0;
}

bool CLabelPrinterEmulator::SetRecordFile(const XStringA& strPath)
{
    if (m_pRecordFile != nullptr) std::fclose(m_pRecordFile);
    // The e asks for close-on-exec, so child programs do not inherit the file. If opening fails
    // there is no record file at all, as the earlier one is already closed.
    m_pRecordFile = std::fopen(strPath.GetBuffer(), "wbe");
    if (m_pRecordFile == nullptr) SetError(XStringA("cannot write the record file ") + strPath);
    return m_pRecordFile != nullptr;
}

void CLabelPrinterEmulator::SetRecordListener(std::function<void(const char*, std::size_t)> listener)
{
    m_recordListener = std::move(listener);
}

void CLabelPrinterEmulator::SetRecordInMemory(bool bKeep)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_bRecordInMemory = bKeep;
}

void CLabelPrinterEmulator::SetStatus(unsigned char byStatus)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_byStatus = byStatus;
}

unsigned char CLabelPrinterEmulator::GetStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_byStatus;
}

void CLabelPrinterEmulator::SetModel(const XStringA& strModel)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_strModel = strModel;
    m_bRawModelAnswer = false;
}

void CLabelPrinterEmulator::SetModelAnswer(const std::string& strBytes)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_strModelAnswer = strBytes;
    // m_strModel is left alone, so the raw answer only overlays it until SetModel clears the flag.
    m_bRawModelAnswer = true;
}

void CLabelPrinterEmulator::SendUnasked(const std::string& strBytes)
{
    // Appends, so bytes from several callers that are still waiting keep their order. Capturing by
    // reference works because the change runs before ApplyCommand returns.
    ApplyCommand([this, &strBytes] { m_strUnasked += strBytes; });
}

void CLabelPrinterEmulator::CloseConnections()
{
    ApplyCommand([this] { m_bCloseRequested = true; });
}

void CLabelPrinterEmulator::SetReading(bool bReading)
{
    ApplyCommand([this, bReading] { m_bReading = bReading; });
}

void CLabelPrinterEmulator::SetAcceptMode(AcceptMode mode)
{
    ApplyCommand([this, mode] { m_acceptMode = mode; });
}

// The change and its number are made under one lock, so whoever reads them under that lock sees
// both or neither. Before a start, Wake and WaitApplied do nothing and the change stays in the
// fields.
void CLabelPrinterEmulator::ApplyCommand(const std::function<void()>& change)
{
    unsigned nSeq = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexState);
        change();
        nSeq = NextCommand();
    }
    Wake();
    WaitApplied(nSeq);
}

void CLabelPrinterEmulator::WaitApplied(unsigned nSeq)
{
    // Not started, or asked from the service thread itself: nobody to wait for.
    if (m_pLink == nullptr || std::this_thread::get_id() == m_thread.get_id()) return;
    // Compared with at least, not equal: if commands 5, 6 and 7 are taken in one cycle, a single
    // report of 7 releases all three callers. The wait also ends on a stop request or after ten
    // seconds.
    std::unique_lock<std::mutex> lock(m_mutexState);
    m_condChanged.wait_for(lock, std::chrono::seconds(10),
                           [&] { return m_nAppliedSeq >= nSeq || m_bStopRequested; });
}

int CLabelPrinterEmulator::GetPort() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nPort;
}

XStringA CLabelPrinterEmulator::GetPortName() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    XStringA strName;
    // Address and port are read under the same lock that Start sets them under, so they belong
    // together.
    strName.Format("%@:%d", m_strAddress, m_nPort);
    return strName;
}

XStringA CLabelPrinterEmulator::GetPtyPath() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_strPtyPath;
}

XStringA CLabelPrinterEmulator::GetLastError() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_strLastError;
}

std::string CLabelPrinterEmulator::GetRecorded() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_strRecorded;
}

std::size_t CLabelPrinterEmulator::GetRecordedLength() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nRecordedTotal;
}

void CLabelPrinterEmulator::ClearRecorded()
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    // Wiped before clear, which resets the length but need not erase the bytes. With the total
    // back at 0, WaitForRecorded counts from here.
    SecureWipe(m_strRecorded.data(), m_strRecorded.size());
    m_strRecorded.clear();
    m_nRecordedTotal = 0;
}

int CLabelPrinterEmulator::GetAcceptedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nAccepted;
}

int CLabelPrinterEmulator::GetOpenConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nOpen;
}

int CLabelPrinterEmulator::GetStatusQueryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nStatusQueries;
}

int CLabelPrinterEmulator::GetModelQueryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nModelQueries;
}

bool CLabelPrinterEmulator::WaitForRecorded(std::size_t nBytes, int nTimeoutMs) const
{
    return WaitFor(nTimeoutMs, &CLabelPrinterEmulator::HasRecorded, nBytes);
}

bool CLabelPrinterEmulator::WaitForAccepted(int nCount, int nTimeoutMs) const
{
    // The cast makes a negative count huge, so such a wait runs into its timeout.
    return WaitFor(nTimeoutMs, &CLabelPrinterEmulator::HasAccepted, static_cast<std::size_t>(nCount));
}

bool CLabelPrinterEmulator::WaitForOpenConnections(int nCount, int nTimeoutMs) const
{
    return WaitFor(nTimeoutMs, &CLabelPrinterEmulator::HasOpen, static_cast<std::size_t>(nCount));
}

bool CLabelPrinterEmulator::WaitFor(int nTimeoutMs, bool (CLabelPrinterEmulator::*pfnDone)(std::size_t) const,
                                    std::size_t nArgument) const
{
    std::unique_lock<std::mutex> lock(m_mutexState);
    // The condition is tested before sleeping, so one already met returns at once, and again at
    // the timeout. It runs with m_mutexState held, so the Has methods must not lock it themselves.
    return m_condChanged.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                                  [&] { return (this->*pfnDone)(nArgument); });
}

void CLabelPrinterEmulator::Wake()
{
    if (m_pLink != nullptr) m_pLink->Wake();
}
