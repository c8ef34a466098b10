// The label printer emulator's answer to network discovery: listens for the discovery requests of both
// kinds and answers each by unicast to its sender with the emulator's MAC and address, so that a scan
// finds it without hardware. It starts only inside a named network namespace (one made with "ip netns
// add"), never on the host's own network. Start and Stop belong to the owner's thread, the rest is safe
// from any thread.
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "XStringA.h"

class CDiscoveryResponder
{
public:
    static constexpr int kKind1 = 1;
    static constexpr int kKind2 = 2;

    CDiscoveryResponder();
    ~CDiscoveryResponder();
    CDiscoveryResponder(const CDiscoveryResponder&) = delete;
    CDiscoveryResponder& operator=(const CDiscoveryResponder&) = delete;

    // REQUIRES: before Start. Which kinds to answer (bits), and the MAC ("AA:BB:CC:DD:EE:FF") and
    // IPv4 address the answers carry; false for a text that is neither.
    void SetKinds(int nKinds) { m_nKinds = nKinds; }
    bool SetMac(const XStringA& strMac);
    bool SetAddress(const XStringA& strAddress);

    // Opens the request ports of the kinds asked for and starts answering. False, with the reason in
    // GetLastError(), outside a named network namespace or when a port cannot be opened.
    bool Start();
    void Stop();

    // Requests answered so far, and a wait until at least nCount were (true when it happened).
    int GetAnsweredCount() const;
    bool WaitForAnswered(int nCount, int nTimeoutMs) const;
    XStringA GetLastError() const { return m_strLastError; }

    // True when the calling thread's network is a named namespace.
    static bool InsideNamedNetNamespace();

private:
    bool OpenPort(int nPort, int& fd);
    void Serve();
    void AnswerRequests(int fd, int nKind);

    int m_nKinds = kKind1 | kKind2;
    std::array<unsigned char, 6> m_mac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    std::array<unsigned char, 4> m_address{127, 0, 0, 1};
    int m_fdKind1 = -1;
    int m_fdKind2 = -1;
    int m_fdWake = -1;
    XStringA m_strLastError;
    std::thread m_thread;

    // Guards the count of answers; m_condAnswered is notified when it grows.
    mutable std::mutex m_mutexCount;
    mutable std::condition_variable m_condAnswered;
    int m_nAnswered = 0;
};
