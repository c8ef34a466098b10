// The base of every device port. The port's XThread worker is its read thread, which keeps pulling
// bytes from the device into the input parser, from which callers take them; the base also holds the
// settings shared by all kinds of port, the connection state, the block-splitting write loop, the
// reads with time-out and the detection of an interface box. Two threads use a port: its read thread
// (Run) and one caller at a time (the port manager serialises open and close on m_mutexOpen; Write,
// Read and Clear come from the thread that opened it).
//
// Lock order: m_mutexOpen before m_mutexParser; m_mutexParser is a leaf.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "CPortLease.h"
#include "CZPNParser.h"
#include "CZPNQueue.h"
#include "PortTypeCodes.h"
#include "XThread.h"

class CPortInterface : public XThread
{
public:
    static constexpr int kReadBufferSize = 4096;
    static constexpr int kDefaultWriteChunk = 4096;
    // A Write whose device takes nothing for this long gives up.
    static constexpr int kDefaultWriteStallLimit = 60000;
    static constexpr int kWriteRetryDelay = 50;
    static constexpr int kDetectTimeout = 300;

    CPortInterface();
    // Stops a read thread that still runs and deletes the parser. A derived class stops the thread in
    // its own destructor, before its members go.
    ~CPortInterface() override;

    // One round of the read thread: one ReadPort, its bytes to the parser.
    int Run() override;

    // Settings of one port class each; the base ignores them.
    virtual void SetPingCheck([[maybe_unused]] bool bPingCheck) {}
    virtual void SetNetTimeouts([[maybe_unused]] int nCheckTimeout, [[maybe_unused]] int nPingLimit,
                                [[maybe_unused]] int nPingTries)
    {}
    virtual void SetWriteWaits([[maybe_unused]] int nEventWait, [[maybe_unused]] int nWriteTimeout) {}
    virtual void SetDeviceSwitching([[maybe_unused]] bool bSwitching) {}
    virtual void SetModemChecks([[maybe_unused]] bool bCheckCts, [[maybe_unused]] bool bCheckDsr) {}

    // Base: makes the parser of the connect mode. A device class opens its device after calling it.
    virtual bool OpenPort();
    // Base: stops the read thread and deletes the parser.
    virtual void ClosePort();
    // Takes the device part out of the port name. Base: true.
    virtual bool CreateDeviceOption(int nPortType, const XStringA& strPortName);
    // At most min(nLength, 4096) bytes from the device into pBuffer; 0 when nothing came.
    virtual int ReadPort(unsigned char* pBuffer, int nLength);
    virtual int ReadPortAvailable();
    // Writes at most nLength bytes in one device operation: the number written, 0 when the device took
    // nothing for now, -1 on failure or invalid arguments. Pauses after a write (see PauseAfterWrite).
    virtual int WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep);

    // Writes all bytes in blocks of at most the write chunk, retrying while the device takes nothing;
    // returns the bytes written.
    int Write(const unsigned char* pBytes, int nLength);
    // Up to nRequest bytes into pBuffer (room for nRequest) within nTimeout ms; the bytes copied.
    int Read(unsigned char* pBuffer, int nRequest, int nTimeout);
    // The same, appended to a queue; without a read thread, a request below 1 takes what comes first.
    int Read(CZPNQueue& queue, int nRequest, int nTimeout);
    // Takes up to nLength bytes of device 0 from the parser, waiting up to nTimeout ms for them.
    int ReadQueue(unsigned char* pBuffer, int nLength, int nTimeout);
    int ReadQueue(CZPNQueue& queue, int nLength, int nTimeout);
    // The connection state is on-line.
    bool IsConnected();
    // In connect mode 2, asks the device whether it is an interface box and switches to it if so.
    void CheckConnectionMode();
    void StartReadThread();
    void StopReadThread();
    // Waits up to nMilliseconds; true when the read thread was told to stop meanwhile.
    bool WaitTerminate(int nMilliseconds);

    // Device 0 of the parser, for the port manager: the use mark, the bytes waiting, dropping them.
    void SetDeviceUsed(bool bUsed);
    int GetInputAvailable();
    void ClearInput();

    int GetPortType() const { return m_nPortType; }
    void SetPortType(int nType) { m_nPortType = nType; }
    int GetPortId() const { return m_nPortId; }
    void SetPortId(int nId) { m_nPortId = nId; }
    const XStringA& GetPortName() const { return m_strPortName; }
    void SetPortName(const XStringA& strName) { m_strPortName = strName; }
    const XStringA& GetPhysicalPortName() const { return m_physicalPortName; }
    // Creators sharing the port; the port manager changes it under its registry lock.
    int GetDeviceCount() const { return m_nDeviceCount; }
    void SetDeviceCount(int nCount) { m_nDeviceCount = nCount; }
    // Openers; changed under m_mutexOpen.
    int GetOpenCount() const { return m_nOpenCount; }
    void SetOpenCount(int nCount) { m_nOpenCount = nCount; }
    std::mutex& GetOpenLock() { return m_mutexOpen; }

    int GetConnectMode() const { return m_nConnectMode; }
    void SetConnectMode(int nMode) { m_nConnectMode = nMode; }
    // While the port is open, the read-thread switch as it was at the first open; a change made
    // meanwhile (by a second opener) waits for the next first open.
    bool GetUseReadThread() const { return m_bStarted ? m_bReadThreadOn.load() : m_bUseReadThread.load(); }
    void SetUseReadThread(bool bUse) { m_bUseReadThread = bUse; }
    bool GetUseOverlappedIO() const { return m_bUseOverlappedIO; }
    void SetUseOverlappedIO(bool bUse) { m_bUseOverlappedIO = bUse; }
    bool GetUseWriteNullByte() const { return m_bUseWriteNullByte; }
    void SetUseWriteNullByte(bool bUse) { m_bUseWriteNullByte = bUse; }
    bool GetMoveDriverPort() const { return m_bMoveDriverPort; }
    void SetMoveDriverPort(bool bMove) { m_bMoveDriverPort = bMove; }
    void SetAfterWriteDelay(int nMilliseconds) { m_nAfterWriteDelay = nMilliseconds; }
    void SetWriteStallLimit(int nMilliseconds) { m_nWriteStallLimit = nMilliseconds; }
    bool IsOpen() const { return m_bOpen; }
    int GetConnectState() const { return m_nConnectState; }
    // The turns of the printers sharing this port.
    CPortLease& GetLease() { return m_lease; }
    // Counts the connections made to the device (the first open and every reconnect): bytes written
    // while it stays the same went over one connection, in order.
    unsigned GetConnectionCount() const { return m_nConnections; }

protected:
    // Hands bytes read from the device to the parser and wakes the readers waiting for them.
    void DeliverInput(const unsigned char* pBytes, int nCount);
    // The pause after a write of nSent > 0 bytes: nAfterSleep ms when > 0, the port's default delay
    // when 0, none when < 0.
    void PauseAfterWrite(int nSent, int nAfterSleep) const;
    // True once StopReadThread has begun, until the next StartReadThread.
    bool IsStopRequested() const { return m_bStopRequested; }
    // Ends the device waits of the read thread so that stopping it does not wait for them.
    virtual void WakeDeviceWaits() {}
    // A device class calls it whenever it has made a new connection to its device.
    void NoteNewConnection() { ++m_nConnections; }

    int m_nPortType = 0;
    int m_nPortId = 0;
    XStringA m_physicalPortName;
    XStringA m_strPortName;
    bool m_bMoveDriverPort = true;
    int m_nWriteChunk = kDefaultWriteChunk;
    int m_nWriteStallLimit = kDefaultWriteStallLimit;
    std::atomic<bool> m_bOpen{false};
    std::atomic<int> m_nConnectState{kConnectStateUnknown};
    // The switches may be set by a second opener while the port runs.
    std::atomic<bool> m_bUseReadThread{true};
    std::atomic<bool> m_bUseOverlappedIO{true};
    std::atomic<bool> m_bUseWriteNullByte{true};
    // The read-thread switch latched by StartReadThread, in force until ClosePort.
    std::atomic<bool> m_bReadThreadOn{false};
    std::atomic<bool> m_bStarted{false};
    int m_nAfterWriteDelay = 0;
    std::atomic<bool> m_bWriting{false};
    std::atomic<int> m_nConnectMode{kConnectModePrinter};
    // Milliseconds between two rounds of the read thread; each port class sets its own.
    unsigned m_nReadPeriod = 100;

private:
    template <class Destination>
    int ReadWithoutThread(Destination& destination, int nRequest, int nTimeout, int nPause);
    template <class Destination>
    int TakeInput(Destination& destination, int nLength, int nTimeout);

    CPortLease m_lease;
    std::atomic<unsigned> m_nConnections{0};

    std::mutex m_mutexOpen;
    int m_nDeviceCount = 0;
    int m_nOpenCount = 0;
    std::atomic<bool> m_bStopRequested{false};

    // Guards the parser and its queues; m_condInput is notified whenever bytes arrive or the parser
    // goes away.
    std::mutex m_mutexParser;
    std::condition_variable m_condInput;
    std::unique_ptr<CZPNParser> m_pParser;
};
