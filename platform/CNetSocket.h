// One TCP client socket to a device, non-blocking from its creation, with thin wrappers over the calls
// a network port makes; each retries EINTR and reports a failure as a negative errno value, also through
// its error outputs (ClassifyPortError reads either sign). A port
// shares the socket between its read thread and its writer through shared_ptr: Send, Receive, the
// waits and the queries are safe from two threads at once, and the descriptor is closed by the
// destructor, when the last owner lets go, so no waiter ever sees it reused. Close is for a sole owner.
#pragma once

#include "XStringA.h"

enum class NetWait {
    kReady,    // the asked-for condition (or an error condition the next call will report) holds
    kTimeout,  // the time passed without it
    kWoken,    // the wake descriptor was signalled
    kFailed,   // poll itself failed; the error number says why
};

class CNetSocket
{
public:
    CNetSocket() = default;
    ~CNetSocket();
    CNetSocket(const CNetSocket&) = delete;
    CNetSocket& operator=(const CNetSocket&) = delete;

    // A new non-blocking IPv4 TCP socket: 0, or -errno.
    int Create();
    // Takes over a connected non-blocking descriptor (one a listening socket accepted); a descriptor
    // held before is closed.
    void Adopt(int fd);
    // Starts a connect to a dotted IPv4 address and a TCP port (1 to 65535): 0 when connected at
    // once, -EINPROGRESS while it goes on, -EINVAL (nothing sent) for an address or port that is not
    // valid, else -errno.
    int StartConnect(const XStringA& address, int port);
    // Up to ms milliseconds (or until wakeFd, when >= 0, becomes readable) for room to send, which is
    // also how a started connect reports that it is done. *pnError gets -errno when poll fails.
    NetWait WaitWritable(int ms, int wakeFd, int* pnError) const;
    // The same for bytes to receive (or an orderly close, which Receive then reports as 0).
    NetWait WaitReadable(int ms, int wakeFd, int* pnError) const;
    // The socket's pending error (SO_ERROR), cleared by reading it: 0 when none, else -errno.
    int TakePendingError() const;
    // Once connected: SendWaiting may then block up to ms milliseconds for room. 0, or -errno.
    int SetSendWait(int ms) const;

    // TCP keep-alive on, first probe after idleMs of silence, then one every intervalMs (both in whole
    // seconds, at least 1): 0, or -errno.
    int SetKeepAlive(int idleMs, int intervalMs) const;
    // SO_LINGER on with the given seconds: 0, or -errno.
    int SetLinger(int seconds) const;
    // Small writes go out at once rather than wait for the peer's acknowledgement of earlier ones
    // (TCP_NODELAY): 0, or -errno.
    int SetNoDelay() const;
    // Ends both directions (the peer sees a close, waiters wake): 0, or -errno.
    int Shutdown() const;
    // Closes the descriptor: 0, or -errno (the descriptor is released either way).
    // REQUIRES: no other thread uses the socket.
    int Close();

    // Bytes sent (>= 0), or -errno; -EAGAIN when the send buffer is full. Never raises SIGPIPE.
    int Send(const void* pBytes, int nLength) const;
    // The same, but waits for room up to the time SetSendWait gave and goes on while room appears, as a
    // blocking send does: fewer, larger sends than a wait for each writable moment. Bytes sent (fewer
    // when the time ran out), or -errno; -EAGAIN when nothing could be sent in that time.
    int SendWaiting(const void* pBytes, int nLength) const;
    // Bytes received, 0 when the peer has closed, or -errno (-EAGAIN when nothing is waiting).
    int Receive(void* pBuffer, int nLength) const;
    // Bytes waiting to be received, or -errno.
    int Available() const;
    // True when the peer has closed the connection (or it broke) and nothing unread is left, so that a
    // last answer sent just before the close is still read first. *pnError gets the socket's error
    // (-errno), 0 for an orderly close.
    bool PeerClosed(int* pnError) const;

    bool IsOpen() const { return m_fd >= 0; }
    // The descriptor, for a poll set; -1 when closed.
    int GetFd() const { return m_fd; }

    // The system's text for an error number (positive or negative).
    static XStringA ErrorText(int nError);
    // Reads a dotted IPv4 address: exactly four parts of 1 to 3 decimal digits, each at most 255. The
    // address goes to *pnAddress in network byte order; false (nothing written) for any other text.
    static bool ParseIPv4(const XStringA& strAddress, unsigned* pnAddress);

private:
    NetWait Wait(short events, int ms, int wakeFd, int* pnError) const;

    int m_fd = -1;
};
