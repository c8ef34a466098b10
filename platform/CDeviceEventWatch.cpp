/*
 * Waits for signs that USB devices or their nodes have changed, using two sources: kernel uevents
 * on a netlink socket, and inotify watches on the dev folder under a given root and on its usb
 * subfolder. Open sets up both and is content with either. Wait polls them together with the
 * caller's wake descriptor and has Drain empty whichever is ready, so the caller learns that
 * something changed but not what.
 */
#include "CDeviceEventWatch.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The kernel's own uevent multicast group (udev's re-broadcast is group 2).
constexpr unsigned kKernelUeventGroup = 1;
// IN_ATTRIB is included because a node may become usable only when its owner or mode is changed
// after its creation.
constexpr std::uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

XStringA ErrnoText(const char* pszWhat)
{
    XStringA strText;
    strText.Format("%s : %d (%s)", pszWhat, errno, std::strerror(errno));
    return strText;
}

// The -1 left behind makes a second close do nothing and keeps poll from looking at the entry.
void CloseAndForget(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A uevent message is "action@path" and NUL-separated KEY=value lines; only those of USB devices and
// of the usblp nodes matter here.
bool IsUsbUevent(const char* pBytes, size_t nLength)
{
    static const char* const kMarks[] = {"SUBSYSTEM=usb", "SUBSYSTEM=usbmisc"};
    for (size_t nStart = 0; nStart < nLength;) {
        const char* pLine = pBytes + nStart;
        // Bounded by what is left, as the last line may lack its NUL. After "add@/x" (6 bytes) the
        // next line starts at 7.
        const size_t nLine = strnlen(pLine, nLength - nStart);
        for (const char* pszMark : kMarks) {
            // Lengths must agree too, so a longer subsystem name that merely begins with "usb"
            // does not match.
            if (nLine == std::strlen(pszMark) && std::memcmp(pLine, pszMark, nLine) == 0) return true;
        }
        nStart += nLine + 1;
    }
    return false;
}

}  // namespace

CDeviceEventWatch::~CDeviceEventWatch()
{
    Close();
}

// May return true with m_strError filled, when one source failed and the other works.
bool CDeviceEventWatch::Open(const XStringA& strRoot)
{
    Close();
    m_strError.Empty();
    m_strDevDir = strRoot + "/dev";

    m_fdUevent = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (m_fdUevent >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = kKernelUeventGroup;
        if (::bind(m_fdUevent, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            m_strError = ErrnoText("uevent bind");
            CloseAndForget(m_fdUevent);
        }
    } else {
        m_strError = ErrnoText("uevent socket");
    }

    // Non-blocking because Drain reads until nothing is left and would otherwise hang on the last
    // read.
    m_fdNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fdNotify >= 0) {
        WatchNodeFolders();
    } else {
        if (!m_strError.IsEmpty()) m_strError.Append("; ");
        m_strError.Append(ErrnoText("inotify_init1"));
    }
    return m_fdUevent >= 0 || m_fdNotify >= 0;
}

void CDeviceEventWatch::Close()
{
    CloseAndForget(m_fdUevent);
    CloseAndForget(m_fdNotify);
}

// Can be called repeatedly: inotify keeps one watch per folder and just updates its mask.
void CDeviceEventWatch::WatchNodeFolders()
{
    // A folder that does not exist yet is no error: its parent's watch reports its creation.
    ::inotify_add_watch(m_fdNotify, m_strDevDir.GetBuffer(), kNodeEvents | IN_ONLYDIR);
    ::inotify_add_watch(m_fdNotify, (m_strDevDir + "/usb").GetBuffer(), kNodeEvents | IN_ONLYDIR);
}

// A negative time means no waiting here, unlike poll's own endless wait.
DeviceEventWait CDeviceEventWatch::Wait(int nMilliseconds, int wakeFd)
{
    pollfd entries[3] = {{wakeFd, POLLIN, 0}, {m_fdUevent, POLLIN, 0}, {m_fdNotify, POLLIN, 0}};
    int ready;
    do {
        // Negative descriptors are left out of poll by the system itself.
        ready = ::poll(entries, 3, nMilliseconds < 0 ? 0 : nMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return DeviceEventWait::kTimeout;
    // Checked first; pending device events stay queued for the next call. The wake descriptor is
    // not read here, so clearing it is up to the caller.
    if (wakeFd >= 0 && (entries[0].revents & POLLIN) != 0) return DeviceEventWait::kWoken;
    const bool bChanged = Drain((entries[1].revents & POLLIN) != 0, (entries[2].revents & POLLIN) != 0);
    // Uevents of other subsystems end the poll too, so kTimeout can come before the time is up.
    return bChanged ? DeviceEventWait::kChanged : DeviceEventWait::kTimeout;
}

bool CDeviceEventWatch::Drain(bool bUevent, bool bNotify)
{
    bool bChanged = false;
    alignas(8) char buffer[8192];
    while (bUevent) {
        // Each recv yields one datagram, hence one whole uevent message.
        const ssize_t nRead = ::recv(m_fdUevent, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead <= 0) break;
        if (IsUsbUevent(buffer, static_cast<size_t>(nRead))) bChanged = true;
    }
    while (bNotify) {
        const ssize_t nRead = ::read(m_fdNotify, buffer, sizeof(buffer));
        if (nRead < 0 && errno == EINTR) continue;
        if (nRead <= 0) break;
        bChanged = true;
    }
    // A "usb" folder made or removed since the last look is watched again.
    if (bNotify) WatchNodeFolders();
    return bChanged;
}
