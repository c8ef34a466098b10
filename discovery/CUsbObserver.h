// Watches whether the USB printers of registered device paths are attached and reports each change
// of presence once, on its own thread. A pass (one enumeration) runs every 100 ms while registrations
// exist; the kernel's device events and changes of the node folder start a pass at once; with nothing
// registered the thread is suspended. Register and Unregister are safe from any thread and wait for a
// running pass to end, so that no callback of a registration runs once Unregister has returned.
//
// A registration made with a name that picks a printer by what it is (product id, model, serial)
// follows that printer when it comes back on another node: the callback then carries the new path.
//
// Lock order: m_mutexObservers, then whatever the callback takes, then the XThread's leaf lock.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "CDeviceEventWatch.h"
#include "CWakeEvent.h"
#include "XStringA.h"
#include "XThread.h"

class CRegistUsb;

// Reports a change of presence: bPresent, the device path it now has, and the registration's context.
// Returns false when the owner could not take a printer that came back; it is then offered again at
// the next pass (a node is often made before the system grants access to it).
using UsbPresenceCallback = bool (*)(bool bPresent, const XStringA& strPath, void* pContext);

struct ObserverInfo
{
    XStringA strPath;
    XStringA strFollowName;  // the port name a printer that moved is found again by; may be empty
    bool bLastPresent = false;
    UsbPresenceCallback pfnCallback = nullptr;
    void* pContext = nullptr;
};

class CUsbObserver : public XThread
{
public:
    static constexpr unsigned kPassPeriod = 100;

    // Starts the thread, which suspends itself until the first registration.
    CUsbObserver();
    // Removes every registration and stops the thread.
    ~CUsbObserver() override;

    // One pass, then a wait of up to 100 ms for a device event; suspends with nothing registered.
    int Run() override;

    // Watches a path (replacing a registration of the same path). The last presence is "absent", so
    // the next pass reports an attached printer once; an owner that has just opened the printer
    // passes bPresentNow, so that a printer gone before that pass is still reported as gone. With a
    // follow name, see the class comment.
    void Register(const XStringA& strPath, UsbPresenceCallback pfnCallback, void* pContext,
                  const XStringA& strFollowName = XStringA(), bool bPresentNow = false);
    void Unregister(const XStringA& strPath);
    void UnregisterAll();
    // Passes made so far; for tests that wait for one to have happened.
    int GetPassCount() const { return m_nPasses; }

private:
    void Pass();
    // The path a moved printer now has, or empty.
    XStringA FindMoved(const ObserverInfo& info, const CRegistUsb& enumeration) const;

    // Guards the registrations; held for a whole pass, callbacks included.
    mutable std::mutex m_mutexObservers;
    std::map<XStringA, std::unique_ptr<ObserverInfo>> m_mapObserver;

    // Used by the observer thread only.
    CDeviceEventWatch m_events;
    bool m_bEventsOpened = false;
    // Ends the event wait for a registration or for the end of the thread.
    CWakeEvent m_wake;
    std::atomic<int> m_nPasses{0};
};
