// One network discovery scan: broadcasts the discovery request of each asked-for kind on every usable
// local interface, three times, and gathers the answers into a device map keyed by MAC and address, the
// first answer of a device winning. Used once: construct, Scan, GetList, destroy.
//
// Scan blocks its caller's thread; the answers arrive on the receive threads of the sockets (two per
// interface), which add to m_mapDevice under m_hLock and wake the waiting Scan on m_condDevice.
// GetList is safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CNetHelper.h"
#include "CUdpSocket.h"
#include "DiscoveryAnswer.h"
#include "XStringAList.h"

class CZPNUdpScanner
{
public:
    // The request goes out this many times without pause.
    static constexpr int kRounds = 3;
    // After the rounds, the scan waits this long for a first answer ...
    static constexpr int kWaitMs = 1500;
    // ... and, once a device is known, this long for the others.
    static constexpr int kWaitAfterFirstMs = 500;
    // A scan keeps at most this many devices; answers beyond are dropped, so a flood of made-up
    // answers cannot grow the map without bound.
    static constexpr std::size_t kMaxDevices = 1024;

    // Bits of the kinds argument.
    static constexpr int kKind1 = 1;
    static constexpr int kKind2 = 2;

    // Lists the usable interfaces of the calling thread's network.
    CZPNUdpScanner();
    ~CZPNUdpScanner();
    CZPNUdpScanner(const CZPNUdpScanner&) = delete;
    CZPNUdpScanner& operator=(const CZPNUdpScanner&) = delete;

    // Scans for the kinds (bit 1 kind 1, bit 2 kind 2) and returns the number of devices in the map;
    // 0 at once while another Scan of this object runs.
    int Scan(int nKinds);
    // The scan's two waits in milliseconds: for a first answer, and for the others once one came (never
    // past the first). kWaitMs and kWaitAfterFirstMs unless set. REQUIRES: no Scan running.
    void SetAnswerWaits(int nFirstMs, int nAfterFirstMs);
    // The addresses ("%d.%d.%d.%d") of the devices of the kinds found, ordered by address (and by
    // MAC for one address).
    XStringAList GetList(int nKinds) const;

    // Answers handed over and not kept because they were not an answer or the map was full.
    int GetIgnoredCount() const;

    // The data callback of every socket (on its receive thread): one datagram received on the
    // interface. Adds its device unless known already (the first answer wins) or the map is full.
    void HandleAnswer(const unsigned char* pBytes, int nCount, int nInterface);

private:
    struct InterfaceSockets
    {
        std::unique_ptr<CUdpSocket> pKind1;
        std::unique_ptr<CUdpSocket> pKind2;
    };

    void OpenSockets(int nKinds);
    // A socket of the interface bound to the local port and aimed at its broadcast address; null when
    // it cannot be made.
    std::unique_ptr<CUdpSocket> OpenSocket(int nInterface, int nLocalPort, int nRemotePort);
    void SendRounds(int nKinds);
    void WaitForAnswers();

    std::vector<LocalInterfaceInfo> m_mapInterface;
    std::vector<InterfaceSockets> m_arrSocket;

    mutable std::mutex m_hLock;
    std::condition_variable m_condDevice;
    std::map<XStringA, DiscoveryDeviceInfo> m_mapDevice;
    int m_nIgnored = 0;

    int m_nWaitMs = kWaitMs;
    int m_nWaitAfterFirstMs = kWaitAfterFirstMs;

    std::atomic<bool> m_bScanning{false};
};
