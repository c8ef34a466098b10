// The port of a printer on the local network (port types 1 and 2): one TCP connection to the
// printer's raw print port, through which print data goes out and status bytes come back, and a watch
// on the printer's presence: an echo request at most every 500 ms, a single 0x00 byte into an idle
// line, and the detection of a connection the printer closed. When the printer goes away the port
// marks itself off-line and, once it answers again, reconnects from its read thread.
//
// WritePort runs on the caller's thread; ReadPort, the pings, the reconnection and the idle probe run
// on the read thread (or on the caller's thread for a port without one). The read thread replaces the
// socket while a writer may still hold the old one: shared ownership keeps that one valid until the
// writer lets go, and its sends then fail and end the write.
//
// m_mutexSend, m_mutexSocket and m_mutexPinger are leaves: none is held while taking another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "CIcmpHelper.h"
#include "CNetSocket.h"
#include "CPortInterface.h"
#include "CWakeEvent.h"

class CPortNet : public CPortInterface
{
public:
    static constexpr int kDefaultTcpPort = 9100;
    static constexpr int kLingerSeconds = 5;
    static constexpr int kKeepAliveTime = 1000;
    static constexpr int kKeepAliveInterval = 1000;
    // The socket cuts the stream into segments itself and its send waits for room as it goes, so a
    // job reaches it whole (up to this size) and takes about as few send calls as a blocking loop.
    static constexpr int kNetWriteChunk = 16 * 1024 * 1024;

    CPortNet();
    // Closes the connection and stops the read thread before the members go.
    ~CPortNet() override;

    void SetPingCheck(bool bPingCheck) override;
    // The connect wait and the input wait both take nCheckTimeout.
    void SetNetTimeouts(int nCheckTimeout, int nPingLimit, int nPingTries) override;
    // A send waits for room up to the shorter of the two; taken at the next connect.
    void SetWriteWaits(int nEventWait, int nWriteTimeout) override;

    bool OpenPort() override;
    void ClosePort() override;
    // "address" or "address:port" (default port 9100); true when the address is a dotted IPv4 address
    // and the port lies in 1..65535.
    bool CreateDeviceOption(int nPortType, const XStringA& strPortName) override;
    int ReadPort(unsigned char* pBuffer, int nLength) override;
    int ReadPortAvailable() override;
    int WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep) override;

    // A new connection to the printer, waited for up to the connect time-out, with keep-alive.
    bool ConnectSocket();
    // Drops the connection; a graceful close first ends both directions and lingers up to 5 s.
    void CloseSocket(bool bAbortive);
    // True when the printer has closed the connection (and nothing unread is left) or it broke.
    bool ReceiveFINPacket();
    // Sends the idle probe, a single 0x00 byte, unless the write-null-byte switch is off.
    bool WriteNullByte();

    // The echo helper of the ping check; a test passes one that stands in for a printer that stops
    // answering. Safe while the read thread runs.
    void SetPingHelper(std::shared_ptr<CIcmpHelper> pHelper);
    int GetTcpPort() const { return m_nTcpPort; }
    bool IsAlive() const { return m_bIsAlive; }

protected:
    void WakeDeviceWaits() override;

private:
    std::shared_ptr<CNetSocket> GetSocket();
    // Until the socket is writable (a connect is done) or the wait fails, up to nMilliseconds.
    bool CheckWriteFD(const CNetSocket& socket, int nMilliseconds);
    void SetSOLinger(const CNetSocket& socket);
    bool SetKeepAlive(const CNetSocket& socket);
    // The steps of one read round.
    void CheckLiveness();
    void Reconnect();
    int ReceiveInto(const CNetSocket& socket, unsigned char* pBuffer, int nLength);
    void ProbeIdleLine();
    // The state changes of the connection watch. Off-line: the printer is gone and the read thread
    // connects again. Peer closed: the printer ended the connection, which the next round closes before
    // it connects again. Unusable: the socket cannot be waited on and is only replaced.
    void GoOffline();
    void MarkPeerClosed();
    void MarkSocketUnusable();
    bool IsPingCheckActive() const { return m_bPingCheck && !m_bPingUnavailable; }

    int m_nTcpPort = kDefaultTcpPort;
    std::atomic<bool> m_bIsAlive{false};
    std::atomic<bool> m_bReconnect{false};
    bool m_bPingCheck = true;
    // No ICMP socket can be opened here: the connection alone tells whether the printer is there.
    std::atomic<bool> m_bPingUnavailable{false};
    int m_nPingTries = 3;
    int m_nPingLimit = 800;
    int m_nCheckTimeout = 2000;
    int m_nSelectTimeout = 200;
    int m_nPingInterval = 500;
    std::int64_t m_dwLastPingOk = 0;
    bool m_bPingOkSeen = false;
    int m_nNullByteInterval = 500;
    std::int64_t m_dwLastNullByte = 0;
    int m_nWriteEventWait = 100;
    int m_nWriteTimeout = 2000;

    // Ends the socket waits of the read thread and of a writer when the port closes.
    CWakeEvent m_wakeEvent;

    // Keeps the idle probe's byte out of the middle of a running write.
    std::mutex m_mutexSend;

    std::mutex m_mutexSocket;
    std::shared_ptr<CNetSocket> m_pSocket;

    std::mutex m_mutexPinger;
    std::shared_ptr<CIcmpHelper> m_pPinger;
};
