// Tells a waiting thread that USB devices may have come or gone: the kernel's device events (a
// netlink uevent socket) and changes of the device node folder (inotify on root/dev/usb and root/dev,
// so that a node made under a root of a test's choosing is seen too). Either source may be missing (a
// container without uevents, a folder that cannot be watched); the caller keeps a periodic check as
// its fallback. One thread owns the object: Open, Wait and the destructor.
#pragma once

#include "XStringA.h"

enum class DeviceEventWait {
    kChanged,  // an event came (and has been read away)
    kTimeout,  // the time passed without one
    kWoken,    // the wake descriptor was signalled
};

class CDeviceEventWatch
{
public:
    CDeviceEventWatch() = default;
    ~CDeviceEventWatch();
    CDeviceEventWatch(const CDeviceEventWatch&) = delete;
    CDeviceEventWatch& operator=(const CDeviceEventWatch&) = delete;

    // Opens both sources for nodes under strRoot + "/dev"; false when neither could be opened (the
    // reasons in GetLastError).
    bool Open(const XStringA& strRoot);
    void Close();
    // Up to nMilliseconds for an event; wakeFd (>= 0) ends the wait early.
    DeviceEventWait Wait(int nMilliseconds, int wakeFd);

    bool HasNodeWatch() const { return m_fdNotify >= 0; }
    const XStringA& GetLastError() const { return m_strError; }

private:
    // Watches the node folders that exist now; a "usb" folder made later is added on its creation.
    void WatchNodeFolders();
    // Reads away what the sources hold; true when one of them carried a USB event.
    bool Drain(bool bUevent, bool bNotify);

    int m_fdUevent = -1;
    int m_fdNotify = -1;
    XStringA m_strDevDir;
    XStringA m_strError;
};
