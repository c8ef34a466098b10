// The descriptors of one label printer emulator — the listening socket or pseudo-terminal, the
// connections and the eventfd that wakes it — and the poll loop that serves them. Listen, OpenPty and
// Run are called by the emulator (Run on its service thread only); Wake is safe from any thread.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CEmulatorQueryMatcher.h"
#include "IEmulatorLinkOwner.h"
#include "XStringA.h"

class CEmulatorLink
{
public:
    // Connections served at once; more are accepted and closed.
    static constexpr int kMaxConnections = 16;

    // REQUIRES: owner outlives the link.
    explicit CEmulatorLink(IEmulatorLinkOwner& owner);
    // Closes every descriptor.
    ~CEmulatorLink();
    CEmulatorLink(const CEmulatorLink&) = delete;
    CEmulatorLink& operator=(const CEmulatorLink&) = delete;

    // Binds and listens on the IPv4 address (inside 127.0.0.0/8 only) and port; 0 picks a free port.
    bool Listen(const XStringA& strAddress, int nPort, int nReceiveBuffer, XStringA& strError);
    // Opens a pseudo-terminal in raw mode; strPath receives the device its clients open.
    bool OpenPty(XStringA& strPath, XStringA& strError);
    int GetPort() const { return m_nPort; }
    // REQUIRES: before Run. Reads at most this many bytes a second over all connections, as a slow printer
    // takes its input; 0 reads as fast as they come.
    void SetReadRate(int nBytesPerSecond) { m_nReadRate = nBytesPerSecond > 0 ? nBytesPerSecond : 0; }

    // Serves until the owner asks to stop.
    void Run();
    void Wake();

private:
    struct Connection
    {
        int fd = -1;
        bool bPersistent = false;  // the pty: never closed on command
        CEmulatorQueryMatcher matcher;
        std::string strOut;  // answers not yet sent
    };

    bool OpenListener(XStringA& strError);
    void CloseListener();
    // Closes the listener while refusing and opens it again afterwards; nTimeoutMs asks for a retry.
    void ApplyAcceptMode(bool bRefuse, int& nTimeoutMs);
    void Accept(bool bCloseAtOnce);
    // False when the connection has ended and must be closed.
    bool ReadFrom(Connection& connection);
    bool Flush(Connection& connection);
    void CloseConnection(std::size_t nIndex);
    void CloseAll(bool bKeepPersistent);
    void ReportCounts();
    // True while the read rate holds reading back; shortens nTimeoutMs to the end of that wait.
    bool IsReadHeldBack(int& nTimeoutMs) const;

    IEmulatorLinkOwner& m_owner;
    int m_fdWake = -1;
    int m_fdListen = -1;
    int m_fdPtySlave = -1;  // held open so the pty never hangs up while no client has it open
    sockaddr_in m_addrListen{};
    int m_nPort = 0;
    int m_nReceiveBuffer = 0;
    int m_nAccepted = 0;
    int m_nReadRate = 0;
    // With a read rate: no read before this moment.
    std::chrono::steady_clock::time_point m_nextRead{};
    std::vector<std::unique_ptr<Connection>> m_vecConnections;
    std::vector<char> m_vecReadBuffer;
};
