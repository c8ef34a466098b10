/*
 * Implements the part of a port that does not depend on the device: cutting output into blocks,
 * passing input through a parser and handing it to readers. Input enters through DeliverInput,
 * either from Run on the read thread or from ReadWithoutThread on the caller's thread, and leaves
 * through TakeInput, which waits on m_condInput. m_mutexParser guards the parser, which exists
 * from OpenPort to ClosePort, so the methods that use it check for null under the lock. Device
 * access goes through the virtual ReadPort and WritePort, whose versions here move no bytes.
 */
#include "CPortInterface.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "CHubroParser.h"
#include "CPrinterParser.h"
#include "SecureWipe.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

// The query an interface box answers with "_" and a status whose fifth byte carries 0x10.
constexpr unsigned char kBoxQuery[3] = {0x1D, 0x49, 0x04};
constexpr int kBoxReplyLength = 6;
constexpr unsigned char kBoxReplyMark = 0x5F;
constexpr unsigned char kBoxStatusBit = 0x10;

void SleepMs(int nMilliseconds)
{
    if (nMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(nMilliseconds));
}

// The two destinations of a read: a caller's buffer (filled after what it already holds) or a queue.
struct BufferDestination
{
    unsigned char* pBytes;
    int nDelivered;
};

// Appends after the bytes already delivered without checking for room, so nCount must not exceed
// what is left in the caller's buffer; TakeInput passes nLength - nDelivered.
int TakeFrom(CZPNParser& parser, BufferDestination& destination, int nCount)
{
    const int nTaken = parser.Take(0, destination.pBytes + destination.nDelivered, nCount);
    destination.nDelivered += nTaken;
    return nTaken;
}

int TakeFrom(CZPNParser& parser, CZPNQueue& destination, int nCount)
{
    return parser.TakeInto(0, destination, nCount);
}

}  // namespace

CPortInterface::CPortInterface() = default;

CPortInterface::~CPortInterface()
{
    // By now the derived part is gone and a virtual call reaches only this class's versions, so a
    // derived port has to stop the thread in its own destructor, while its device still exists.
    StopReadThread();
    std::lock_guard<std::mutex> lock(m_mutexParser);
    m_pParser.reset();
}

int CPortInterface::Run()
{
    unsigned char buffer[kReadBufferSize] = {};
    const int nRead = ReadPort(buffer, kReadBufferSize);
    if (nRead > 0) DeliverInput(buffer, std::min(nRead, kReadBufferSize));
    SecureWipe(buffer, sizeof(buffer));
    return 0;
}

bool CPortInterface::OpenPort()
{
    std::unique_ptr<CZPNParser> pParser;
    if (m_nConnectMode == kConnectModeInterfaceBox) {
        pParser = std::make_unique<CHubroParser>(m_nPortId);
    } else {
        pParser = std::make_unique<CPrinterParser>(m_nPortId);
    }
    std::lock_guard<std::mutex> lock(m_mutexParser);
    m_pParser = std::move(pParser);
    return true;
}

void CPortInterface::ClosePort()
{
    // The thread is joined before m_mutexParser is taken: its DeliverInput needs that mutex, and
    // joining while holding it would deadlock.
    StopReadThread();
    m_bStarted = false;
    std::lock_guard<std::mutex> lock(m_mutexParser);
    m_pParser.reset();
    // Readers blocked in TakeInput wake, find no parser and return what they have so far.
    m_condInput.notify_all();
}

bool CPortInterface::CreateDeviceOption(int, const XStringA&)
{
    return true;
}

int CPortInterface::ReadPort(unsigned char*, int)
{
    return 0;
}

int CPortInterface::ReadPortAvailable()
{
    return 0;
}

int CPortInterface::WritePort(const unsigned char*, int, int)
{
    return 0;
}

// Returns the count of bytes the device took, which is below nLength after a stall or failure.
// With a chunk of 1000 and 2500 bytes to send, results of 1000, 600 and 900 move nWritten to 1000,
// 1600 and 2500; the third block starts at offset 1600.
int CPortInterface::Write(const unsigned char* pBytes, int nLength)
{
    if (!m_bOpen || pBytes == nullptr || nLength <= 0) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Write", "-fail to invalid parameters");
        return 0;
    }
    m_bWriting = true;
    int nWritten = 0;
    std::int64_t nLastProgress = GetTickCountMs();
    // A block the device took only in part goes on from its first byte not taken, so that no byte is
    // sent twice or left out; only a device that takes nothing for the stall limit ends the write.
    while (nWritten < nLength) {
        const int nBlock = std::min(nLength - nWritten, m_nWriteChunk);
        const int nResult = WritePort(pBytes + nWritten, nBlock, 0);
        if (nResult > 0 && nResult <= nBlock) {
            nWritten += nResult;
            nLastProgress = GetTickCountMs();
            if (nResult < nBlock) {
                TRACE_DEVICE(m_nPortId, "CPortInterface::Write", "Write buffer full continue (%d/%d)",
                             nWritten, nLength);
            }
            continue;
        }
        if (nResult == 0) {
            TRACE_DEVICE(m_nPortId, "CPortInterface::Write", "Write buffer full continue (%d/%d)", nWritten,
                         nLength);
            // The limit runs from the last accepted byte, not from the start, so a slow device
            // that keeps taking a little can go on well past it.
            if (GetTickCountMs() - nLastProgress >= m_nWriteStallLimit) {
                TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Write", "the device took nothing for %d ms",
                                   m_nWriteStallLimit);
                TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Write", "Fail(%d/%d)", nWritten, nLength);
                break;
            }
            SleepMs(kWriteRetryDelay);
            continue;
        }
        if (nResult == -1) {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Write", "Return -1, Fail(%d/%d)", nWritten,
                               nLength);
        } else {
            TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Write", "Fail(%d/%d)", nWritten, nLength);
        }
        break;
    }
    m_bWriting = false;
    return nWritten;
}

int CPortInterface::Read(unsigned char* pBuffer, int nRequest, int nTimeout)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortInterface::Read", "+(reqReadLen : %d, timeout: %d)", nRequest,
                         nTimeout);
    const bool bThread = GetUseReadThread();
    if (!m_bOpen || pBuffer == nullptr || (nRequest < 1 && bThread)) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Read", "-fail to invalid parameters");
        return 0;
    }
    if (bThread) return ReadQueue(pBuffer, nRequest, nTimeout);
    // The caller's buffer has room for nRequest bytes and no more, whatever the device sends.
    if (nRequest < 1) return 0;
    BufferDestination destination{pBuffer, 0};
    // The pause is a tenth of the time-out, so 3000 ms gives 300 ms between reads; the queue
    // overload caps it at 100 ms.
    return ReadWithoutThread(destination, nRequest, nTimeout, nTimeout / 10);
}

int CPortInterface::Read(CZPNQueue& queue, int nRequest, int nTimeout)
{
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortInterface::Read", "+(reqReadLen : %d, timeout: %d)", nRequest,
                         nTimeout);
    const bool bThread = GetUseReadThread();
    if (!m_bOpen || (nRequest < 1 && bThread)) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::Read", "-fail to invalid parameters");
        return 0;
    }
    if (bThread) return ReadQueue(queue, nRequest, nTimeout);
    return ReadWithoutThread(queue, nRequest, nTimeout, std::min(nTimeout / 10, 100));
}

template <class Destination>
int CPortInterface::ReadWithoutThread(Destination& destination, int nRequest, int nTimeout, int nPause)
{
    if (nTimeout <= 0) return 0;
    const int nAsk = (nRequest < 1 || nRequest > kReadBufferSize) ? kReadBufferSize : nRequest;
    const std::int64_t nDeadline = GetTickCountMs() + nTimeout;
    unsigned char buffer[kReadBufferSize];
    int nRead = 0;
    do {
        std::memset(buffer, 0, sizeof(buffer));
        nRead = ReadPort(buffer, nAsk);
        if (nRead > 0) {
            nRead = std::min(nRead, nAsk);
            DeliverInput(buffer, nRead);
            if (nRead >= nRequest) {
                // Only a queue read gets here with no count asked for: it takes what the first
                // round with data brought, so 37 bytes read make nRequest 37.
                if (nRequest < 1) nRequest = nRead;
                break;
            }
        }
        SleepMs(nPause);
    } while (GetTickCountMs() < nDeadline);
    SecureWipe(buffer, sizeof(buffer));
    if (nRead <= 0) return 0;
    return TakeInput(destination, nRequest, nTimeout);
}

int CPortInterface::ReadQueue(unsigned char* pBuffer, int nLength, int nTimeout)
{
    if (pBuffer == nullptr) return 0;
    BufferDestination destination{pBuffer, 0};
    return TakeInput(destination, nLength, nTimeout);
}

int CPortInterface::ReadQueue(CZPNQueue& queue, int nLength, int nTimeout)
{
    return TakeInput(queue, nLength, nTimeout);
}

// Hands out queued bytes until nLength is reached, the deadline passes or the port closes, so the
// result can be short. The wait releases m_mutexParser, which lets DeliverInput fill the queue and
// ClosePort drop the parser; that is why the loop tests m_pParser again after a wake.
template <class Destination>
int CPortInterface::TakeInput(Destination& destination, int nLength, int nTimeout)
{
    if (nLength <= 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nTimeout, 0));
    int nDelivered = 0;
    bool bAskedToRead = false;
    {
        std::unique_lock<std::mutex> lock(m_mutexParser);
        while (nDelivered < nLength && m_pParser != nullptr) {
            if (m_pParser->GetAvailable(0) > 0) {
                nDelivered += TakeFrom(*m_pParser, destination, nLength - nDelivered);
                continue;
            }
            // Someone waits for an answer: the read thread reads now rather than after its period, so a
            // question and its answer take one round trip.
            if (!bAskedToRead && nTimeout > 0 && m_bReadThreadOn) {
                RunSoon();
                bAskedToRead = true;
            }
            if (m_condInput.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (m_pParser != nullptr && m_pParser->GetAvailable(0) > 0) continue;
                break;
            }
        }
    }
    if (nDelivered < nLength) {
        TRACE_DEVICE_ERROR(m_nPortId, "CPortInterface::ReadQueue", "-fail (%d/%d)", nDelivered, nLength);
    }
    return nDelivered;
}

bool CPortInterface::IsConnected()
{
    const int nState = m_nConnectState;
    TRACE_DEVICE_VERBOSE(m_nPortId, "CPortInterface::IsConnected", " %d", nState);
    return nState == kConnectStateOnline;
}

// Needs an open port, since Write and Read refuse to work otherwise. If no box answers, the mode
// stays at detect and the printer parser from OpenPort remains in use.
void CPortInterface::CheckConnectionMode()
{
    if (m_nConnectMode != kConnectModeDetect) return;
    TRACE_DEVICE(m_nPortId, "CPortInterface::CheckConnectionMode", "start");
    // The printer parser passes bytes only to marked devices, and the port manager marks device 0 only
    // after the open; the answer to the query has to reach queue 0 now.
    SetDeviceUsed(true);
    Write(kBoxQuery, sizeof(kBoxQuery));
    // Starting from zeros makes a missing or short reply fail the test below. A first byte 0x5F
    // with a fifth byte 0x12 passes, as 0x12 & 0x10 is 0x10; a fifth byte 0x02 does not.
    unsigned char reply[kBoxReplyLength] = {};
    Read(reply, kBoxReplyLength, kDetectTimeout);

    // Taken only after Read, which locks the same mutex itself.
    std::lock_guard<std::mutex> lock(m_mutexParser);
    if (reply[0] == kBoxReplyMark && (reply[4] & kBoxStatusBit) != 0) {
        m_nConnectMode = kConnectModeInterfaceBox;
        m_pParser = std::make_unique<CHubroParser>(m_nPortId);
        TRACE_DEVICE(m_nPortId, "CPortInterface::CheckConnectionMode", "interface box found");
    } else if (m_pParser != nullptr) {
        // A printer that answered something else must not leave that answer to the next reader.
        m_pParser->ClearDevice(0);
        m_pParser->SetUseDevice(0, false);
    }
}

void CPortInterface::StartReadThread()
{
    m_bStopRequested = false;
    // The switch is copied, so changing it later does not alter what this start decided; TakeInput
    // uses the copy to know whether there is a thread to hurry.
    m_bReadThreadOn = m_bUseReadThread.load();
    m_bStarted = true;
    if (!m_bReadThreadOn) return;
    XStringA strName;
    strName.Format("PortReadThread %d", m_nPortId);
    SetName(strName);
    SetPeriod(m_nReadPeriod);
    Start();
}

void CPortInterface::StopReadThread()
{
    // Also when the switch is off now: a thread started under an earlier setting must not outlive
    // the port.
    if (m_bReadThreadOn) {
        TRACE_DEVICE_VERBOSE(m_nPortId, "CPortInterface::StopReadThread",
                             "stopReadThread : set to m_bTerminateThread flag");
    }
    // The stop is announced before the device waits are woken, so a read that wakes can already
    // see it rather than wait again. Join comes last because the thread must first leave its wait.
    m_bStopRequested = true;
    Quit();
    WakeDeviceWaits();
    Join();
}

// On the worker thread the wait is left to WaitForQuit. Another thread sleeps the whole time and
// only then looks at the stop flag, so a stop does not cut its sleep short.
bool CPortInterface::WaitTerminate(int nMilliseconds)
{
    if (IsWorkerThread()) return WaitForQuit(static_cast<unsigned>(std::max(nMilliseconds, 0)));
    SleepMs(nMilliseconds);
    return m_bStopRequested;
}

void CPortInterface::SetDeviceUsed(bool bUsed)
{
    std::lock_guard<std::mutex> lock(m_mutexParser);
    if (m_pParser != nullptr) m_pParser->SetUseDevice(0, bUsed);
}

int CPortInterface::GetInputAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutexParser);
    return m_pParser != nullptr ? m_pParser->GetAvailable(0) : 0;
}

void CPortInterface::ClearInput()
{
    std::lock_guard<std::mutex> lock(m_mutexParser);
    if (m_pParser != nullptr) m_pParser->ClearDevice(0);
}

void CPortInterface::DeliverInput(const unsigned char* pBytes, int nCount)
{
    std::lock_guard<std::mutex> lock(m_mutexParser);
    if (m_pParser == nullptr) return;
    m_pParser->Parse(pBytes, nCount);
    m_condInput.notify_all();
}

// The sign of nAfterSleep picks the pause: 20 sleeps 20 ms, 0 sleeps the port's own
// m_nAfterWriteDelay, and -1 does not sleep. Write passes 0 to WritePort, and nothing sent means
// no pause.
void CPortInterface::PauseAfterWrite(int nSent, int nAfterSleep) const
{
    if (nSent <= 0 || nAfterSleep < 0) return;
    SleepMs(nAfterSleep > 0 ? nAfterSleep : m_nAfterWriteDelay);
}
