// A label printer on a TCP port of 127.0.0.1 (or on a pseudo-terminal) for tests and for trying the
// server without hardware: answers the status query "^cu\r\n" with one status byte and the model-name
// query "^PI0\r\n" with the model name and CR LF, records every other byte in the order received, and
// on command changes its status, drops its connections, stops reading or refuses new connections.
//
// One service thread owns the sockets and waits in poll() on them and on an eventfd that the command
// calls write to. Every public call is safe from any thread, except that Start, StartPty, Stop and the
// calls marked "before Start" belong to the owner's thread. Bytes of all connections are recorded into
// one record, in the order the service thread reads them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "IEmulatorLinkOwner.h"
#include "XStringA.h"

class CEmulatorLink;

class CLabelPrinterEmulator : private IEmulatorLinkOwner
{
public:
    // A label printer of the model catalogue, so that a printer pointing at the emulator connects as it is.
    static constexpr const char* kDefaultModel = "VL-420";

    // What happens to a new connection.
    using AcceptMode = EmulatorAcceptMode;

    CLabelPrinterEmulator();
    // Stops the service thread and closes everything.
    ~CLabelPrinterEmulator() override;
    CLabelPrinterEmulator(const CLabelPrinterEmulator&) = delete;
    CLabelPrinterEmulator& operator=(const CLabelPrinterEmulator&) = delete;

    // Listens on an IPv4 address inside 127.0.0.0/8 and a TCP port (0 picks a free one) and starts
    // serving. False, with the reason in GetLastError(), for any other address, a port in use, or a
    // second start.
    bool Start(const XStringA& strAddress = "127.0.0.1", int nPort = 0);
    // Serves a new pseudo-terminal instead of a TCP port; its device path is GetPtyPath().
    bool StartPty();
    // Ends the service thread and closes the connections; nothing when not started.
    void Stop();

    // REQUIRES: before Start. The receive buffer of each connection in bytes (0: the system's), small
    // so that a client's writes fill it quickly while reading is paused.
    void SetReceiveBufferSize(int nBytes);
    // REQUIRES: before Start. Reads at most this many bytes a second, as a slow printer does (0: no limit).
    void SetReadRate(int nBytesPerSecond);
    // REQUIRES: before Start. Also writes every recorded byte to this file, created or truncated.
    bool SetRecordFile(const XStringA& strPath);
    // Keeps the recorded bytes in memory for GetRecorded (default on); the program turns it off.
    void SetRecordInMemory(bool bKeep);
    // REQUIRES: before Start. Hands every recorded piece to the listener too, on the service thread.
    void SetRecordListener(std::function<void(const char* pBytes, std::size_t nCount)> listener);

    void SetStatus(unsigned char byStatus);
    unsigned char GetStatus() const;
    void SetModel(const XStringA& strModel);
    // Answers the model query with exactly these bytes, no CR LF added (a printer that misbehaves);
    // SetModel goes back to the normal answer.
    void SetModelAnswer(const std::string& strBytes);
    // These three return once the service thread has applied them, so a client that connects or
    // writes afterwards meets the new behaviour. Closes every open connection now:
    void CloseConnections();
    // False stops reading the connections (a client's writes then fill the buffers), true resumes.
    void SetReading(bool bReading);
    void SetAcceptMode(AcceptMode mode);
    // Sends bytes on every open connection unasked, as a printer reports a status change by itself.
    void SendUnasked(const std::string& strBytes);

    // The TCP port listened on (0 before Start), "127.0.0.1:port" for a port name, or the pty path.
    int GetPort() const;
    XStringA GetPortName() const;
    XStringA GetPtyPath() const;
    XStringA GetLastError() const;

    // Every byte received that was not part of a query, in order.
    std::string GetRecorded() const;
    std::size_t GetRecordedLength() const;
    void ClearRecorded();
    int GetAcceptedCount() const;
    int GetOpenConnectionCount() const;
    int GetStatusQueryCount() const;
    int GetModelQueryCount() const;

    // Wait, up to nTimeoutMs, until the record holds at least nBytes / the count of accepted
    // connections reaches nCount / the open connections are exactly nCount. True when it happened.
    bool WaitForRecorded(std::size_t nBytes, int nTimeoutMs) const;
    bool WaitForAccepted(int nCount, int nTimeoutMs) const;
    bool WaitForOpenConnections(int nCount, int nTimeoutMs) const;

private:
    // Called by the link, on the service thread.
    EmulatorCommands TakeCommands() override;
    void CommandsApplied(unsigned nSeq) override;
    std::string Answer(int nQuery) override;
    void Record(const char* pBytes, std::size_t nCount) override;
    void SetConnectionCounts(int nAccepted, int nOpen) override;
    void SetError(const XStringA& strError) override;

    void Wake();
    // Counts a command (call under m_mutexState) and returns its number.
    unsigned NextCommand() { return ++m_nCommandSeq; }
    // Makes a change under the state lock and returns once the service thread has applied it.
    void ApplyCommand(const std::function<void()>& change);
    void WaitApplied(unsigned nSeq);
    bool WaitFor(int nTimeoutMs, bool (CLabelPrinterEmulator::*pfnDone)(std::size_t) const,
                 std::size_t nArgument) const;
    bool HasRecorded(std::size_t nBytes) const { return m_nRecordedTotal >= nBytes; }
    bool HasAccepted(std::size_t nCount) const { return static_cast<std::size_t>(m_nAccepted) >= nCount; }
    bool HasOpen(std::size_t nCount) const { return static_cast<std::size_t>(m_nOpen) == nCount; }

    // Guards everything below that the service thread and callers share; m_condChanged is notified
    // whenever a count or the record changes.
    mutable std::mutex m_mutexState;
    mutable std::condition_variable m_condChanged;
    unsigned char m_byStatus = 0x00;
    XStringA m_strModel{kDefaultModel};
    std::string m_strModelAnswer;  // used as it is when m_bRawModelAnswer
    bool m_bRawModelAnswer = false;
    std::string m_strUnasked;
    AcceptMode m_acceptMode = AcceptMode::Accept;
    bool m_bReading = true;
    bool m_bCloseRequested = false;
    unsigned m_nCommandSeq = 0;
    unsigned m_nAppliedSeq = 0;
    bool m_bStopRequested = false;
    bool m_bRecordInMemory = true;
    std::string m_strRecorded;
    std::size_t m_nRecordedTotal = 0;
    int m_nAccepted = 0;
    int m_nOpen = 0;
    int m_nStatusQueries = 0;
    int m_nModelQueries = 0;
    int m_nPort = 0;
    XStringA m_strAddress;
    XStringA m_strPtyPath;
    XStringA m_strLastError;

    // Set before Start and read by the service thread only after it.
    int m_nReceiveBuffer = 0;
    int m_nReadRate = 0;
    std::FILE* m_pRecordFile = nullptr;
    std::function<void(const char*, std::size_t)> m_recordListener;
    std::unique_ptr<CEmulatorLink> m_pLink;
    std::thread m_thread;
};
