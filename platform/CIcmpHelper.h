// Sends one ICMP echo request with no payload to an IPv4 address and waits for its reply: through an
// ICMP datagram socket when the system allows one, else through a raw socket; when neither can be
// opened, the echo is not available here, and the caller trusts its connection instead. The kind of
// socket is chosen once per process. Ping is virtual so that a test can stand in for a printer that
// stops answering. Safe from any thread: every call uses a socket of its own.
#pragma once

#include "XStringA.h"

class CIcmpHelper
{
public:
    static constexpr int kReplyWait = 2000;
    // Ping's result when this process can open no ICMP socket at all.
    static constexpr int kUnavailable = -2;

    enum SocketKind : int { kKindUnknown = 0, kKindDatagram = 1, kKindRaw = 2, kKindNone = 3 };

    CIcmpHelper() = default;
    virtual ~CIcmpHelper() = default;

    // The round-trip time in ms when a reply from that address comes within nWaitMs; -1 when none
    // comes, the address is not a dotted IPv4 address, or wakeFd (when >= 0) becomes readable first;
    // kUnavailable when no ICMP socket can be opened here.
    virtual int Ping(const XStringA& address, int nWaitMs = kReplyWait, int wakeFd = -1);

    // The kind of socket this process uses, probing for it on first use.
    static SocketKind GetSocketKind();

private:
    // An ICMP socket of the process's kind, -1 when none can be opened.
    static int OpenSocket(SocketKind kind);
    static int WaitForReply(int fd, SocketKind kind, unsigned address, unsigned short identifier,
                            unsigned short sequence, int nWaitMs, int wakeFd);
};
