#include "CZPNUdpScanner.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Trace.h"

CZPNUdpScanner::CZPNUdpScanner()
{
    CNetHelper::GetNetworkInterfaceList(&m_mapInterface);
}

CZPNUdpScanner::~CZPNUdpScanner()
{
    // Sockets are closed (their threads joined) before the map they write to goes.
    m_arrSocket.clear();
}

int CZPNUdpScanner::Scan(int nKinds)
{
    if (m_bScanning.exchange(true)) return 0;
    TRACE("CZPNUdpScanner::Scan", "+kinds=%d interfaces=%d", nKinds, static_cast<int>(m_mapInterface.size()));
    OpenSockets(nKinds);
    SendRounds(nKinds);
    WaitForAnswers();
    m_arrSocket.clear();
    int nDevices;
    {
        std::lock_guard<std::mutex> lock(m_hLock);
        nDevices = static_cast<int>(m_mapDevice.size());
    }
    TRACE("CZPNUdpScanner::Scan", "-devices=%d", nDevices);
    m_bScanning = false;
    return nDevices;
}

void CZPNUdpScanner::SetAnswerWaits(int nFirstMs, int nAfterFirstMs)
{
    m_nWaitMs = nFirstMs;
    m_nWaitAfterFirstMs = nAfterFirstMs;
}

void CZPNUdpScanner::OpenSockets(int nKinds)
{
    m_arrSocket.clear();
    m_arrSocket.resize(m_mapInterface.size());
    for (std::size_t i = 0; i < m_mapInterface.size(); ++i) {
        if ((nKinds & kKind1) != 0)
            m_arrSocket[i].pKind1 =
                OpenSocket(static_cast<int>(i), kDiscoveryLocalPort1, kDiscoveryRemotePort1);
        if ((nKinds & kKind2) != 0)
            m_arrSocket[i].pKind2 =
                OpenSocket(static_cast<int>(i), kDiscoveryLocalPort2, kDiscoveryRemotePort2);
    }
}

std::unique_ptr<CUdpSocket> CZPNUdpScanner::OpenSocket(int nInterface, int nLocalPort, int nRemotePort)
{
    const LocalInterfaceInfo& info = m_mapInterface[static_cast<std::size_t>(nInterface)];
    auto pSocket = std::make_unique<CUdpSocket>(
        [this](const unsigned char* pBytes, int nCount, int nFrom) { HandleAnswer(pBytes, nCount, nFrom); },
        nInterface);
    if (pSocket->Create(info.addrLocal, nLocalPort, info.addrBroadcast, nRemotePort)) return pSocket;
    // The other interfaces are still scanned.
    TRACE_ERROR("CZPNUdpScanner::Scan", "interface %d (%s %@) : no socket on port %d", nInterface,
                info.szName, FormatDiscoveryAddress(info.addrLocal), nLocalPort);
    return nullptr;
}

void CZPNUdpScanner::SendRounds(int nKinds)
{
    for (int nRound = 0; nRound < kRounds; ++nRound) {
        for (InterfaceSockets& sockets : m_arrSocket) {
            if ((nKinds & kKind1) != 0 && sockets.pKind1)
                sockets.pKind1->Send(kDiscoveryRequest1, static_cast<int>(std::strlen(kDiscoveryRequest1)));
            if ((nKinds & kKind2) != 0 && sockets.pKind2)
                sockets.pKind2->Send(kDiscoveryRequest2, static_cast<int>(std::strlen(kDiscoveryRequest2)));
        }
    }
}

void CZPNUdpScanner::WaitForAnswers()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point endOfWait = Clock::now() + std::chrono::milliseconds(m_nWaitMs);
    std::unique_lock<std::mutex> lock(m_hLock);
    m_condDevice.wait_until(lock, endOfWait, [this] { return !m_mapDevice.empty(); });
    if (m_mapDevice.empty()) return;
    // The first device is known: the others have a short while more, never past the first limit.
    const Clock::time_point endAfterFirst =
        std::min(endOfWait, Clock::now() + std::chrono::milliseconds(m_nWaitAfterFirstMs));
    m_condDevice.wait_until(lock, endAfterFirst, [] { return false; });
}

void CZPNUdpScanner::HandleAnswer(const unsigned char* pBytes, int nCount, int nInterface)
{
    DiscoveryDeviceInfo info;
    const bool bAnswer = ParseDiscoveryAnswer(pBytes, nCount, nInterface, info);
    const XStringA strKey = bAnswer ? MakeDiscoveryKey(info) : XStringA();
    std::lock_guard<std::mutex> lock(m_hLock);
    if (!bAnswer || (m_mapDevice.size() >= kMaxDevices && m_mapDevice.count(strKey) == 0)) {
        ++m_nIgnored;
        return;
    }
    if (m_mapDevice.emplace(strKey, info).second && m_mapDevice.size() == 1) m_condDevice.notify_all();
}

XStringAList CZPNUdpScanner::GetList(int nKinds) const
{
    std::vector<const DiscoveryDeviceInfo*> found;
    std::lock_guard<std::mutex> lock(m_hLock);
    for (const auto& [strKey, info] : m_mapDevice) {
        if ((nKinds & info.nKind) != 0) found.push_back(&info);
    }
    std::sort(found.begin(), found.end(), [](const DiscoveryDeviceInfo* a, const DiscoveryDeviceInfo* b) {
        return a->address != b->address ? a->address < b->address : a->mac < b->mac;
    });
    XStringAList list;
    for (const DiscoveryDeviceInfo* pInfo : found) list.Add(FormatDiscoveryAddress(pInfo->address));
    return list;
}

int CZPNUdpScanner::GetIgnoredCount() const
{
    std::lock_guard<std::mutex> lock(m_hLock);
    return m_nIgnored;
}
