/*
 * Turns port ids into calls on shared port objects. Create finds a port by name or makes one; the
 * calls that work on a port look its id up through SetObject, whose shared copy lets the device
 * work run without the registry lock. Creators and openers are counted apart: OpenPort and
 * ClosePort reach the device for the first and last opener under the port's open lock, while
 * Remove unlists the port with its last creator. A port with a COM or LPT name may also have its
 * system printer queue moved away before the open and put back after the close.
 */
#include "CPortListMng.h"

#include "CPortCom.h"
#include "CPortLpt.h"
#include "CPortNet.h"
#include "CPortUsb.h"
#include "DriverPortMove.h"
#include "ProgramLocation.h"
#include "Trace.h"

// Every trace line of the registry shows device id 0: the registry only ever uses that device.
namespace {

constexpr int kDeviceId = 0;
// Port ids start at kFirstPortId, far above 1, so the short trace of a refused name cannot land in
// the trace of a real port.
constexpr int kInvalidNameTraceKey = 1;

// The printer parser only passes bytes on to marked devices; the interface-box parser marks them all.
bool UsesPrinterParser(const CPortInterface& port)
{
    return port.GetConnectMode() != kConnectModeInterfaceBox;
}

}  // namespace

CPortListMng& CPortListMng::GetInstance()
{
    // Built at the first call; C++ guarantees a single construction even when several threads
    // arrive here together.
    static CPortListMng instance;
    return instance;
}

void CPortListMng::ReleaseIfEmpty()
{
    GetInstance().Reset();
}

void CPortListMng::Reset()
{
    // The object itself stays, so that no thread ever holds a registry that has gone; only its state
    // starts afresh.
    std::lock_guard<std::mutex> lock(m_mutexPorts);
    // While a port is still listed the counter must go on, or its id could be handed out twice:
    // with 100 and 101 made and 100 removed, the next port gets 102, not 100.
    if (!m_listPort.empty()) return;
    m_nNextPortId = kFirstPortId;
    m_bBinaryTrace = false;
}

std::shared_ptr<CPortInterface> CPortListMng::SetObject(int nPortId, const char* pszOperation)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexPorts);
        for (const auto& pPort : m_listPort) {
            // The shared pointer is copied while the lock is held. A Remove that follows takes the
            // port off the list, but the object lives until the caller lets its copy go.
            if (pPort->GetPortId() == nPortId) return pPort;
        }
    }
    // A null or empty operation name makes a miss silent; the lease calls use this.
    if (pszOperation != nullptr && pszOperation[0] != '\0') {
        TRACE_DEVICE_ERROR(nPortId, pszOperation, "%s : pPortInterface is NULL", pszOperation);
    }
    return nullptr;
}

int CPortListMng::GetPortCount()
{
    std::lock_guard<std::mutex> lock(m_mutexPorts);
    return static_cast<int>(m_listPort.size());
}

// Doubles as the check of type and name, since Create refuses a port when the result is empty. The
// text may stand anywhere in the name: a serial type with COM3 gives PortCom, the same type with
// LPT1 gives nothing.
XStringA CPortListMng::TraceBaseName(int nPortType, const XStringA& strPortName)
{
    switch (nPortType) {
        case kPortTypeWifi:
        case kPortTypeNet:
            return "PortNet";
        case kPortTypeUsb:
            return "PortUsb";
        case kPortTypeBluetooth:
        case kPortTypeSerial:
            return strPortName.Find("COM") >= 0 ? "PortCom" : "";
        case kPortTypeParallel:
            return strPortName.Find("LPT") >= 0 ? "PortLpt" : "";
        default:
            return "";
    }
}

// Unlike TraceBaseName this refuses nothing: an unknown type gets the plain PRN.
XStringA CPortListMng::PrinterKindName(int nPortType)
{
    switch (nPortType) {
        case kPortTypeWifi:
            return "WiPRN";
        case kPortTypeNet:
            return "NetPRN";
        case kPortTypeBluetooth:
            return "BtPRN";
        case kPortTypeBle:
            return "BlePRN";
        case kPortTypeUsb:
            return "UsbPRN";
        case kPortTypeSerial:
            return "ComPRN";
        case kPortTypeParallel:
            return "LptPRN";
        default:
            return "PRN";
    }
}

// Bluetooth shares the COM class because TraceBaseName lets that type through only with a COM
// name. A type added here needs a trace name there too, or Create turns it down before coming
// here.
std::shared_ptr<CPortInterface> CPortListMng::MakePort(int nPortType)
{
    if (nPortType == kPortTypeWifi || nPortType == kPortTypeNet) return std::make_shared<CPortNet>();
    if (nPortType == kPortTypeSerial || nPortType == kPortTypeBluetooth) return std::make_shared<CPortCom>();
    if (nPortType == kPortTypeParallel) return std::make_shared<CPortLpt>();
    if (nPortType == kPortTypeUsb) return std::make_shared<CPortUsb>();
    return nullptr;
}

// Stricter than TraceBaseName: the name must begin with COM or LPT, so one that merely contains it
// further on makes a port whose printer queue is left alone.
bool CPortListMng::IsDriverPortName(const CPortInterface& port)
{
    return port.GetMoveDriverPort() &&
           (port.GetPortName().StartsWith("COM") || port.GetPortName().StartsWith("LPT"));
}

// Ports are shared by name alone. A second Create with the same name but another type gets the
// first port's id, and that port keeps the type it was made with.
int CPortListMng::Create(int nPortType, const XStringA& strPortName)
{
    if (strPortName.IsEmpty()) return 0;
    // Once seen, the file keeps binary tracing on until Reset finds no port left. The flag is set
    // before the lock is taken and read by OpenPort without it, so it has to be atomic.
    if (FileExists("trace.bin", true)) m_bBinaryTrace = true;

    // Held from the search to the insertion; otherwise two threads creating the same name could
    // both miss it and make two ports for one device.
    std::lock_guard<std::mutex> lock(m_mutexPorts);
    for (const auto& pPort : m_listPort) {
        if (!pPort->GetPortName().Equals(strPortName)) continue;
        const int nId = pPort->GetPortId();
        pPort->SetDeviceCount(pPort->GetDeviceCount() + 1);
        // A port whose physical name is still empty gets another try, with this caller's type.
        if (pPort->GetPhysicalPortName().IsEmpty()) pPort->CreateDeviceOption(nPortType, strPortName);
        TRACE_DEVICE(nId, "CPortListMng::Create", "+<portType : %d, portName : %s, deviceType : %d>",
                     nPortType, strPortName.GetBuffer(), kDeviceId);
        TRACE_DEVICE(nId, "CPortListMng::Create", "-existing id used <%d>", nId);
        return nId;
    }

    const XStringA strBaseName = TraceBaseName(nPortType, strPortName);
    if (strBaseName.IsEmpty()) {
        OpenTrace(1, kInvalidNameTraceKey, "Port", "", true);
        TRACE_DEVICE_ERROR(kInvalidNameTraceKey, "CPortListMng::Create",
                           "strPort is empty or invalid string.");
        CloseTrace(kInvalidNameTraceKey);
        return 0;
    }

    const int nId = m_nNextPortId;
    OpenTrace(0, nId, strBaseName, "", true);
    TRACE_DEVICE(nId, "CPortListMng::Create", "+<portType : %d, portName : %s, deviceType : %d>", nPortType,
                 strPortName.GetBuffer(), kDeviceId);
    std::shared_ptr<CPortInterface> pPort = MakePort(nPortType);
    if (pPort == nullptr) {
        TRACE_DEVICE_ERROR(nId, "CPortListMng::Create", "%@ ports are not available yet", strBaseName);
        TRACE_DEVICE_ERROR(nId, "CPortListMng::Create", "pPortInterface is NULL");
        return 0;
    }
    pPort->SetDeviceCount(1);
    pPort->SetPortName(strPortName);
    pPort->SetPortId(nId);
    // Counted up only once the object exists, so a type without a port class uses up no id.
    ++m_nNextPortId;
    pPort->SetPortType(nPortType);
    // A name the port refuses still makes a port; it fails at its open.
    pPort->CreateDeviceOption(nPortType, strPortName);
    m_listPort.push_front(pPort);
    pPort->SetOpenCount(0);
    TRACE_DEVICE(nId, "CPortListMng::Create", "- new created id : %d", nId);
    return nId;
}

// Counts creators only; the open count plays no part. With three creators the calls return 2, then
// 1, and the third deletes the port and returns 0, even if an opener has not closed it.
int CPortListMng::Remove(int nPortId)
{
    TRACE_DEVICE(nPortId, "CPortListMng::Remove", "+<portId : %d,  deviceId : %d>", nPortId, kDeviceId);
    std::shared_ptr<CPortInterface> pRemoved;
    {
        std::lock_guard<std::mutex> lock(m_mutexPorts);
        for (auto it = m_listPort.begin(); it != m_listPort.end(); ++it) {
            CPortInterface& port = **it;
            if (port.GetPortId() != nPortId) continue;
            const int nLeft = port.GetDeviceCount() - 1;
            if (nLeft > 0) {
                port.SetDeviceCount(nLeft);
                TRACE_DEVICE(nPortId, "CPortListMng::Remove",
                             "-<deviceId=%d> : partial remove. remain port count:%d", kDeviceId, nLeft);
                return nLeft;
            }
            TRACE_DEVICE(nPortId, "CPortListMng::Remove", "All Remove. delete port.");
            // This copy keeps the object alive past the erase, so its destructor does not run
            // under the registry lock. The erase ends the iterator, hence the break.
            pRemoved = *it;
            m_listPort.erase(it);
            break;
        }
    }
    if (pRemoved == nullptr) {
        TRACE_DEVICE_ERROR(nPortId, "CPortListMng::Remove", "%s : pPortInterface is NULL",
                           "CPortListMng::Remove");
        return 0;
    }
    // The port's destructor closes its device and stops its read thread, outside the registry lock;
    // a caller still using the port keeps it alive until that call returns.
    pRemoved.reset();
    // The traces are closed after the port is let go, so that its teardown still finds them open,
    // unless another caller's copy delays it.
    CloseBinaryTrace(nPortId);
    CloseTrace(nPortId);
    return 0;
}

// Belongs before OpenPort: the port makes its parser for the mode in force at that moment, and the
// use mark of device 0 depends on the mode as well.
void CPortListMng::SetConnectMode(int nPortId, int nConnectMode)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::SetConnectMode");
    if (pPort == nullptr) return;
    pPort->SetConnectMode(nConnectMode);
    TRACE_DEVICE(nPortId, "CPortListMng::SetConnectMode", "-<portId : %d, connectMode : %d>", nPortId,
                 nConnectMode);
}

void CPortListMng::SetUseReadThread(int nPortId, bool bUse)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::SetUseReadThread");
    if (pPort == nullptr) return;
    pPort->SetUseReadThread(bUse);
    TRACE_DEVICE(nPortId, "CPortListMng::SetUseReadThread", "-<portId : %d, useThread : %d>", nPortId,
                 bUse ? 1 : 0);
}

// On an open port this is the switch as it was at the first open: after a SetUseReadThread(false)
// on a port running with its thread, it stays true until the port closes. An unknown id gives
// false.
bool CPortListMng::GetUseReadThread(int nPortId)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::GetUseReadThread");
    return pPort != nullptr && pPort->GetUseReadThread();
}

void CPortListMng::SetUseOverlappedIO(int nPortId, bool bUse)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::SetUseOverlappedIO");
    if (pPort == nullptr) return;
    pPort->SetUseOverlappedIO(bUse);
    TRACE_DEVICE(nPortId, "CPortListMng::SetUseOverlappedIO", "-<portId : %d, useOverlapped : %d>", nPortId,
                 bUse ? 1 : 0);
}

void CPortListMng::SetUseWriteNullByte(int nPortId, bool bUse)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::SetUseWriteNullByte");
    if (pPort == nullptr) return;
    pPort->SetUseWriteNullByte(bUse);
    TRACE_DEVICE(nPortId, "CPortListMng::SetUseWriteNullByte", "-<portId : %d, useWriteNullByte : %d>",
                 nPortId, bUse ? 1 : 0);
}

int CPortListMng::OpenPort(int nPortId)
{
    TRACE_DEVICE(nPortId, "CPortListMng::OpenPort", "+(portId : %d, deviceId : %d)", nPortId, kDeviceId);
    const auto pPort = SetObject(nPortId, "CPortListMng::OpenPort");
    if (pPort == nullptr) return 0;
    // Held across the whole device open, so a second opener waits here and then finds the count at
    // 1 instead of opening the device twice. SetObject has already let go of the registry lock,
    // which keeps the lock order.
    std::lock_guard<std::mutex> openLock(pPort->GetOpenLock());

    if (pPort->GetOpenCount() >= 1) {
        const int nCount = pPort->GetOpenCount() + 1;
        pPort->SetOpenCount(nCount);
        if (UsesPrinterParser(*pPort)) pPort->SetDeviceUsed(true);
        TRACE_DEVICE(nPortId, "CPortListMng::OpenPort", "- already opend port : %d", nCount);
        return nCount;
    }

    // A system printer queue on a COM or LPT device would keep it busy: move it away first.
    if (IsDriverPortName(*pPort)) MoveWindowsDriverPort(pPort->GetPhysicalPortName());

    bool bOpened = pPort->OpenPort();
    if (bOpened && pPort->IsConnected()) {
        pPort->SetOpenCount(1);
        // Marked only after the open, because the parser that carries the mark is made there.
        if (UsesPrinterParser(*pPort)) pPort->SetDeviceUsed(true);
        // Starts with the real open, under a key of its own beside the text trace. ClosePort ends
        // it, so each real open has to register it again.
        if (m_bBinaryTrace)
            RegisterTrace(BinaryTraceKey(nPortId), 1, PrinterKindName(pPort->GetPortType()), "");
    } else {
        // A port that opened but lost its device at once is closed again and reported as not opened:
        // nobody holds it open now.
        pPort->ClosePort();
        bOpened = false;
    }
    if (bOpened) {
        TRACE_DEVICE(nPortId, "CPortListMng::OpenPort", "-success portId : %d, deviceId : %d)", nPortId,
                     kDeviceId);
        return 1;
    }
    TRACE_DEVICE_ERROR(nPortId, "CPortListMng::OpenPort", "- fail portId : %d, deviceId : %d)", nPortId,
                       kDeviceId);
    return 0;
}

// With two openers the first call returns 1 and leaves the device alone; the second closes it and
// returns 0. A port nobody has opened takes the full close as well and also returns 0.
int CPortListMng::ClosePort(int nPortId)
{
    TRACE_DEVICE(nPortId, "CPortListMng::ClosePort", "+<portId : %d, deviceId : %d>", nPortId, kDeviceId);
    const auto pPort = SetObject(nPortId, "CPortListMng::ClosePort");
    if (pPort == nullptr) return -1;
    std::lock_guard<std::mutex> openLock(pPort->GetOpenLock());

    // The use mark of device 0 follows the opener count: while any opener still has the port open,
    // the answers of its printer keep arriving.
    if (pPort->GetOpenCount() > 1) {
        const int nCount = pPort->GetOpenCount() - 1;
        pPort->SetOpenCount(nCount);
        TRACE_DEVICE(nPortId, "CPortListMng::ClosePort", "-success, but use port another device : %d",
                     nCount);
        return nCount;
    }
    // The mark goes first, since closing the port deletes the parser that carries it.
    if (UsesPrinterParser(*pPort)) pPort->SetDeviceUsed(false);
    pPort->ClosePort();
    pPort->SetOpenCount(0);
    // Put back only after the device is closed, so the printer queue does not return to a device
    // this port still holds.
    if (IsDriverPortName(*pPort)) RestoreWindowsDriverPort(pPort->GetPhysicalPortName());
    TRACE_DEVICE(nPortId, "CPortListMng::ClosePort", "- success <portId : %d, deviceId : %d>", nPortId,
                 kDeviceId);
    // Only the binary trace ends here; the text trace stays open until Remove, so a later reopen
    // goes on in it.
    CloseBinaryTrace(nPortId);
    return 0;
}

// No registry or open lock is held during the wait, so a slow device does not hold up calls on
// other ports. A result of 0 means either that nothing came in time or that the id is unknown.
int CPortListMng::Read(int nPortId, CZPNQueue& queue, int nRequest, int nTimeout)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::Read");
    if (pPort == nullptr) return 0;
    const int nRead = pPort->Read(queue, nRequest, nTimeout);
    TRACE_DEVICE(nPortId, "CPortListMng::Read", "-<portId : %d, deviceId : %d, request : %d, ret : %d>",
                 nPortId, kDeviceId, nRequest, nRead);
    return nRead;
}

int CPortListMng::Read(int nPortId, unsigned char* pBuffer, int nRequest)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::Read");
    if (pPort == nullptr) return 0;
    const int nRead = pPort->Read(pBuffer, nRequest, kDefaultReadTimeout);
    TRACE_DEVICE(nPortId, "CPortListMng::Read", "-<portId : %d, deviceId : %d, request : %d, ret : %d>",
                 nPortId, kDeviceId, nRequest, nRead);
    return nRead;
}

int CPortListMng::ReadAvailable(int nPortId)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::ReadAvailable");
    if (pPort == nullptr) return 0;
    // With a read thread the bytes have already left the device and wait in the parser, so they
    // are counted there; without one the device itself is asked. The getter gives the switch in
    // force while the port is open, so the choice fits how it really runs.
    const int nAvailable =
        pPort->GetUseReadThread() ? pPort->GetInputAvailable() : pPort->ReadPortAvailable();
    TRACE_DEVICE_VERBOSE(nPortId, "CPortListMng::ReadAvailable", "-<portId : %d, Available : %d>", nPortId,
                         nAvailable);
    return nAvailable;
}

int CPortListMng::Write(int nPortId, const CZPNQueue& queue)
{
    return WriteBytes(nPortId, queue.GetData(), queue.GetLength());
}

int CPortListMng::Write(int nPortId, const unsigned char* pBytes, int nLength)
{
    return WriteBytes(nPortId, pBytes, nLength);
}

// Both Write overloads end here and trace under their name. The port's own Write does the
// splitting and retrying, so a short count means it has stopped trying: 4096 of 10000 bytes is
// traced as an error with (4096/10000), and the caller must compare the result with its length.
int CPortListMng::WriteBytes(int nPortId, const unsigned char* pBytes, int nLength)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::Write");
    if (pPort == nullptr) return 0;
    const int nWritten = pPort->Write(pBytes, nLength);
    if (nWritten == nLength) {
        TRACE_DEVICE(nPortId, "CPortListMng::Write", "-<portId : %d, (%d/%d)>", nPortId, nWritten, nLength);
    } else {
        TRACE_DEVICE_ERROR(nPortId, "CPortListMng::Write", "-<portId : %d, (%d/%d)>", nPortId, nWritten,
                           nLength);
    }
    return nWritten;
}

void CPortListMng::Clear(int nPortId)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::Clear");
    if (pPort == nullptr) return;
    pPort->ClearInput();
    TRACE_DEVICE_VERBOSE(nPortId, "CPortListMng::Clear", "-<portId : %d, deviceId : %d>", nPortId, kDeviceId);
}

bool CPortListMng::IsConnected(int nPortId)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::IsConnected");
    if (pPort == nullptr) return false;
    const bool bConnected = pPort->IsConnected();
    TRACE_DEVICE_VERBOSE(nPortId, "CPortListMng::IsConnected", "-<portId : %d, isConnected : %d>", nPortId,
                         bConnected ? 1 : 0);
    return bConnected;
}

bool CPortListMng::AcquireLease(int nPortId, int nTimeoutMs)
{
    // An unknown port is no error here: the operation that wanted it says so.
    const auto pPort = SetObject(nPortId, "");
    if (pPort == nullptr) return false;
    // Waits on the shared copy with no registry lock held, so calls on other ports go on, as does
    // the Release this thread may be waiting for.
    if (pPort->GetLease().Acquire(nTimeoutMs)) return true;
    TRACE_DEVICE_ERROR(nPortId, "CPortListMng::AcquireLease",
                       "-<portId : %d> : in use by another printer for %d ms", nPortId, nTimeoutMs);
    return false;
}

// Must run on the thread that acquired the lease, since CPortLease ignores a Release from any
// other. A port no longer listed is passed over silently.
void CPortListMng::ReleaseLease(int nPortId)
{
    const auto pPort = SetObject(nPortId, "");
    if (pPort != nullptr) pPort->GetLease().Release();
}

// Read it before and after a series of writes: equal counts mean no reconnect came between them. A
// known port that has not connected yet also gives 0.
unsigned CPortListMng::GetConnectionCount(int nPortId)
{
    const auto pPort = SetObject(nPortId, "CPortListMng::GetConnectionCount");
    return pPort != nullptr ? pPort->GetConnectionCount() : 0;
}
