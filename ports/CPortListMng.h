// The process-wide registry of device ports. A caller creates a port from a port type and a port
// name and gets an integer id (from 100 up), which every later call names; the registry forwards each
// call to the port and traces it. Logical printers that name the same port share one port object: the
// registry counts its creators and openers and really creates, opens, closes and deletes it only for
// the first and the last of them. Safe from any thread.
//
// m_mutexPorts guards the list, the id counter and the creator counts; it is held for look-ups and
// bookkeeping only, never across a device call. A port's open and close are serialised on the port's
// own open lock, which is taken before m_mutexPorts and never while holding it. A port in use by one
// caller stays alive through shared ownership even when another caller removes it meanwhile.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

#include "CPortInterface.h"
#include "CZPNQueue.h"
#include "XStringA.h"

class CPortListMng
{
public:
    static constexpr int kDefaultReadTimeout = 1000;

    static CPortListMng& GetInstance();
    // With no port left, the registry starts afresh: ids from 100 again. Called when a facade goes.
    static void ReleaseIfEmpty();

    CPortListMng(const CPortListMng&) = delete;
    CPortListMng& operator=(const CPortListMng&) = delete;

    // The port of the id, or null; with an operation name, a missing port is traced under it.
    std::shared_ptr<CPortInterface> SetObject(int nPortId, const char* pszOperation);

    // The id of a new or shared port, 0 on failure.
    int Create(int nPortType, const XStringA& strPortName);
    // Creators left; 0 when the port was deleted or is unknown.
    int Remove(int nPortId);

    void SetConnectMode(int nPortId, int nConnectMode);
    void SetUseReadThread(int nPortId, bool bUse);
    bool GetUseReadThread(int nPortId);
    void SetUseOverlappedIO(int nPortId, bool bUse);
    void SetUseWriteNullByte(int nPortId, bool bUse);

    // 1 when this call opened the port, the opener count when it was open already, 0 on failure.
    int OpenPort(int nPortId);
    // Openers left, 0 when really closed, -1 for an unknown id.
    int ClosePort(int nPortId);

    int Read(int nPortId, CZPNQueue& queue, int nRequest, int nTimeout);
    // REQUIRES: pBuffer has room for nRequest bytes.
    int Read(int nPortId, unsigned char* pBuffer, int nRequest);
    int ReadAvailable(int nPortId);
    int Write(int nPortId, const CZPNQueue& queue);
    int Write(int nPortId, const unsigned char* pBytes, int nLength);
    // Drops the bytes received and not yet read.
    void Clear(int nPortId);
    bool IsConnected(int nPortId);

    // The port's lease (see CPortLease) for the calling thread: true once held, false when nTimeoutMs
    // passed first or the port is unknown. Every Acquire that succeeded is given back by one Release.
    bool AcquireLease(int nPortId, int nTimeoutMs);
    void ReleaseLease(int nPortId);
    // The port's count of connections made to its device; 0 for an unknown id.
    unsigned GetConnectionCount(int nPortId);

    int GetPortCount();

private:
    CPortListMng() = default;

    // The port object of a type; null for a kind that has none here.
    static std::shared_ptr<CPortInterface> MakePort(int nPortType);
    // The base name of the port's text trace, empty when the type or name is refused.
    static XStringA TraceBaseName(int nPortType, const XStringA& strPortName);
    // The base name of the port's binary trace.
    static XStringA PrinterKindName(int nPortType);
    static bool IsDriverPortName(const CPortInterface& port);

    void Reset();
    int WriteBytes(int nPortId, const unsigned char* pBytes, int nLength);

    std::atomic<bool> m_bBinaryTrace{false};

    std::mutex m_mutexPorts;
    int m_nNextPortId = kFirstPortId;
    // The most recently created first.
    std::list<std::shared_ptr<CPortInterface>> m_listPort;
};
