#include "CUsbObserver.h"

#include "CRegistUsb.h"
#include "Trace.h"
#include "UsbEnumeration.h"

CUsbObserver::CUsbObserver()
{
    SetName("UsbObserver");
    // The pass waits for device events itself; the period between runs adds nothing.
    SetPeriod(0);
    Start();
}

CUsbObserver::~CUsbObserver()
{
    UnregisterAll();
    Quit();
    m_wake.Signal();
    Resume();
    Join();
}

int CUsbObserver::Run()
{
    {
        std::unique_lock<std::mutex> lock(m_mutexObservers);
        if (m_mapObserver.empty()) {
            Suspend();
            return 0;
        }
    }
    if (!m_bEventsOpened) {
        m_bEventsOpened = true;
        if (!m_events.Open(CRegistUsb::GetRoot())) {
            TRACE("CUsbObserver::Run", "no device events (%@); a pass every %d ms", m_events.GetLastError(),
                  static_cast<int>(kPassPeriod));
        }
    }
    // A registration made during the pass signals again, so the wait below ends at once.
    m_wake.Reset();
    Pass();
    if (!IsQuitting()) m_events.Wait(static_cast<int>(kPassPeriod), m_wake.GetFd());
    return 0;
}

void CUsbObserver::Register(const XStringA& strPath, UsbPresenceCallback pfnCallback, void* pContext,
                            const XStringA& strFollowName, bool bPresentNow)
{
    auto pInfo = std::make_unique<ObserverInfo>();
    pInfo->strPath = strPath;
    pInfo->strFollowName = strFollowName;
    pInfo->bLastPresent = bPresentNow;
    pInfo->pfnCallback = pfnCallback;
    pInfo->pContext = pContext;
    std::lock_guard<std::mutex> lock(m_mutexObservers);
    m_mapObserver[strPath] = std::move(pInfo);
    Resume();
    m_wake.Signal();
}

void CUsbObserver::Unregister(const XStringA& strPath)
{
    std::lock_guard<std::mutex> lock(m_mutexObservers);
    m_mapObserver.erase(strPath);
}

void CUsbObserver::UnregisterAll()
{
    std::lock_guard<std::mutex> lock(m_mutexObservers);
    m_mapObserver.clear();
}

void CUsbObserver::Pass()
{
    std::lock_guard<std::mutex> lock(m_mutexObservers);
    if (m_mapObserver.empty()) return;
    // Presence is whether the printer is attached: its node is not opened here, since the port that
    // registered it holds it open and usblp admits one opener at a time.
    CRegistUsb enumeration(true);
    enumeration.SetCheckOpen(false);
    enumeration.Enumerate();

    std::map<XStringA, std::unique_ptr<ObserverInfo>> moved;
    for (auto it = m_mapObserver.begin(); it != m_mapObserver.end() && !IsQuitting();) {
        ObserverInfo& info = *it->second;
        bool bPresent = enumeration.HasPath(info.strPath);
        XStringA strPath = info.strPath;
        if (!bPresent && !info.bLastPresent) {
            const XStringA strMoved = FindMoved(info, enumeration);
            if (!strMoved.IsEmpty() && m_mapObserver.count(strMoved) == 0) {
                strPath = strMoved;
                bPresent = true;
            }
        }
        if (bPresent == info.bLastPresent) {
            ++it;
            continue;
        }
        const bool bTaken = info.pfnCallback(bPresent, strPath, info.pContext);
        if (bPresent && !bTaken) {
            ++it;
            continue;
        }
        info.bLastPresent = bPresent;
        if (strPath.Equals(info.strPath)) {
            ++it;
            continue;
        }
        // The printer now answers on another node: the registration goes with it.
        TRACE("CUsbObserver::Pass", "%@ moved to %@", info.strPath, strPath);
        info.strPath = strPath;
        moved[strPath] = std::move(it->second);
        it = m_mapObserver.erase(it);
    }
    for (auto& [strPath, pInfo] : moved) m_mapObserver[strPath] = std::move(pInfo);
    ++m_nPasses;
}

XStringA CUsbObserver::FindMoved(const ObserverInfo& info, const CRegistUsb& enumeration) const
{
    if (!IsUsbIdentityName(info.strFollowName)) return XStringA();
    const XStringA strPath = ResolveUsbPortName(info.strFollowName, enumeration);
    // Several printers of that kind: none of them is the one that went.
    if (strPath.IsEmpty() || strPath.Find("|") >= 0) return XStringA();
    return strPath;
}
