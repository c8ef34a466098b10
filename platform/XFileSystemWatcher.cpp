#include "XFileSystemWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Trace.h"

namespace {

constexpr std::uint32_t kTreeEvents = IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO;
// Deep enough for any real tree; stops a pathological one from exhausting the stack.
constexpr int kMaxTreeDepth = 64;

XStringA WithoutTrailingSlash(const XStringA& path)
{
    XStringA result = path;
    while (result.GetLength() > 1 && result.EndsWith("/")) result = result.Left(result.GetLength() - 1);
    return result;
}

XStringA JoinPath(const XStringA& folder, const XStringA& name)
{
    return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}

bool IsDirectory(const XStringA& path)
{
    struct stat info;
    return !path.IsEmpty() && ::stat(path.GetBuffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

int AddWatch(int fdNotify, const XStringA& path, std::uint32_t mask)
{
    return ::inotify_add_watch(fdNotify, path.GetBuffer(), mask | IN_ONLYDIR | IN_MASK_CREATE);
}

// The inotify event as the callback sees it; 0 for events it does not report.
int ActionOf(std::uint32_t mask, bool pairedMove)
{
    if (mask & IN_CREATE) return kWatchAdded;
    if (mask & IN_DELETE) return kWatchRemoved;
    if (mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) return kWatchModified;
    // A move within one watched directory is a rename; a move out of it or into it is a removal or
    // an addition there.
    if (mask & IN_MOVED_FROM) return pairedMove ? kWatchRenamedOld : kWatchRemoved;
    if (mask & IN_MOVED_TO) return pairedMove ? kWatchRenamedNew : kWatchAdded;
    return 0;
}

}  // namespace

const std::uint32_t XFileSystemWatcher::kDefaultNotifyFilter =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO;

struct XFileSystemWatcher::RawEvent
{
    int watch;
    std::uint32_t mask;
    std::uint32_t cookie;
    XStringA name;
};

XFileSystemWatcher::XFileSystemWatcher()
{
    Init();
    SetName("XFileSystemWatcher");
    // Run is called without a virtual call, so a class built on the watcher may still be under
    // construction while the worker makes its first call.
    SetThreadProc(&XFileSystemWatcher::WatcherProc, this);
    SetPeriod(10);
    Start();
}

XFileSystemWatcher::~XFileSystemWatcher()
{
    Quit();
    StopAll();
    Resume();
    Join();
    if (m_fdNotify >= 0) ::close(m_fdNotify);
}

unsigned XFileSystemWatcher::WatcherProc(void* argument)
{
    XFileSystemWatcher* self = static_cast<XFileSystemWatcher*>(argument);
    while (!self->IsQuitting()) {
        self->XFileSystemWatcher::Run();
        if (!self->WaitBetweenRuns()) break;
    }
    return 0;
}

bool XFileSystemWatcher::Init()
{
    m_fdNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fdNotify < 0) {
        TRACE_ERROR("XFileSystemWatcher::Init", "inotify_init1 : %d (%s)", errno, std::strerror(errno));
        return false;
    }
    return m_wake.IsValid();
}

int XFileSystemWatcher::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexDirs);
        if (m_dirs.empty()) {
            // Under the lock Register takes before it resumes us: a registration cannot slip in
            // between this check and the suspension.
            Suspend();
            return 0;
        }
    }
    std::vector<CHANGE_DIR> changes;
    if (GetQueuedStatus(changes) != 0) return 0;
    for (const CHANGE_DIR& change : changes) Deliver(change);
    return 0;
}

void XFileSystemWatcher::Deliver(const CHANGE_DIR& change)
{
    if (change.pfnCallback == nullptr) return;
    {
        // An earlier callback of this batch, or another thread, may have removed the registration.
        std::lock_guard<std::mutex> lock(m_mutexDirs);
        bool standing = false;
        for (const auto& dir : m_dirs) standing = standing || dir->nRegistration == change.nRegistration;
        if (!standing) return;
        m_nDelivering = change.nRegistration;
    }
    change.pfnCallback(change.path, change.action, change.time, change.pContext);
    {
        std::lock_guard<std::mutex> lock(m_mutexDirs);
        m_nDelivering = 0;
    }
    m_condDelivered.notify_all();
}

void XFileSystemWatcher::WaitForDelivery(std::unique_lock<std::mutex>& lock, std::uint64_t nRegistration)
{
    if (IsWorkerThread()) return;
    m_condDelivered.wait(
        lock, [&] { return m_nDelivering == 0 || (nRegistration != 0 && m_nDelivering != nRegistration); });
}

bool XFileSystemWatcher::Register(const XStringA& directory, WatcherCallback callback, void* context,
                                  std::uint32_t filter, bool watchSubtree)
{
    const XStringA path = WithoutTrailingSlash(directory);
    std::lock_guard<std::mutex> lock(m_mutexDirs);
    if (m_fdNotify < 0 || !m_wake.IsValid() || path.IsEmpty()) return false;
    const std::uint32_t mask = filter | (watchSubtree ? kTreeEvents : 0);
    const int watch = AddWatch(m_fdNotify, path, mask);
    if (watch < 0) {
        TRACE_ERROR("XFileSystemWatcher::Register", "inotify_add_watch(%@) : %d (%s)", path, errno,
                    std::strerror(errno));
        return false;
    }
    auto dir = std::make_unique<WatcherDir>();
    dir->nRegistration = ++m_nLastRegistration;
    dir->path = path;
    dir->nWatch = watch;
    dir->nNotifyFilter = filter;
    dir->bWatchSubtree = watchSubtree;
    dir->pfnCallback = callback;
    dir->pContext = context;
    if (watchSubtree) AddSubfolders(*dir, "");
    m_dirs.push_back(std::move(dir));
    Resume();
    return true;
}

void XFileSystemWatcher::Unregister(const XStringA& path)
{
    std::unique_lock<std::mutex> lock(m_mutexDirs);
    if (m_dirs.empty()) return;
    XStringA directory = WithoutTrailingSlash(path);
    if (!IsDirectory(directory)) {
        const int slash = directory.ReverseFind("/");
        directory = slash > 0 ? directory.Left(slash) : XStringA(slash == 0 ? "/" : "");
        if (!IsDirectory(directory)) {
            TRACE_ERROR("XFileSystemWatcher::Unregister", "no exist directory : %@", path);
            return;
        }
    }
    for (auto it = m_dirs.begin(); it != m_dirs.end(); ++it) {
        if ((*it)->path == directory) {
            const std::uint64_t nRegistration = (*it)->nRegistration;
            StopWatching(**it);
            m_dirs.erase(it);
            m_wake.Signal();
            WaitForDelivery(lock, nRegistration);
            return;
        }
    }
    TRACE_ERROR("XFileSystemWatcher::Unregister", "mismatch %@", path);
}

void XFileSystemWatcher::StopAll()
{
    std::unique_lock<std::mutex> lock(m_mutexDirs);
    for (auto& dir : m_dirs) StopWatching(*dir);
    m_dirs.clear();
    m_wake.Signal();
    WaitForDelivery(lock, 0);
}

int XFileSystemWatcher::GetWatchedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexDirs);
    return static_cast<int>(m_dirs.size());
}

int XFileSystemWatcher::GetQueuedStatus(std::vector<CHANGE_DIR>& changes)
{
    const int length = WaitForEvents();
    if (length <= 0) return -1;

    // Every record is checked against the bytes read before it is touched.
    std::vector<RawEvent> events;
    std::size_t offset = 0;
    const std::size_t total = static_cast<std::size_t>(length);
    while (total - offset >= sizeof(inotify_event)) {
        inotify_event header;
        std::memcpy(&header, m_buffer + offset, sizeof(header));
        if (header.len > total - offset - sizeof(header)) break;
        const char* name = reinterpret_cast<const char*>(m_buffer + offset + sizeof(header));
        XStringA text;
        text.Append(name, static_cast<int>(::strnlen(name, header.len)));
        events.push_back(RawEvent{header.wd, header.mask, header.cookie, text});
        offset += sizeof(header) + header.len;
    }

    std::lock_guard<std::mutex> lock(m_mutexDirs);
    const std::size_t before = changes.size();
    CollectChanges(events, changes);
    return changes.size() > before ? 0 : -1;
}

int XFileSystemWatcher::WaitForEvents()
{
    pollfd fds[2] = {{m_fdNotify, POLLIN, 0}, {m_wake.GetFd(), POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        if (!IsQuitting())
            TRACE_ERROR("XFileSystemWatcher::GetQueuedStatus", "poll : %d (%s)", errno, std::strerror(errno));
        return -1;
    }
    if (fds[1].revents != 0) m_wake.Reset();
    if (IsQuitting() || (fds[0].revents & POLLIN) == 0) return -1;
    ssize_t length;
    do {
        length = ::read(m_fdNotify, m_buffer, sizeof(m_buffer));
    } while (length < 0 && errno == EINTR);
    return length > 0 ? static_cast<int>(length) : -1;
}

void XFileSystemWatcher::CollectChanges(const std::vector<RawEvent>& events, std::vector<CHANGE_DIR>& changes)
{
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const RawEvent& event = events[i];
        if (event.mask & IN_Q_OVERFLOW) {
            TRACE_ERROR("XFileSystemWatcher::GetQueuedStatus", "event queue overflow, changes lost");
            continue;
        }
        XStringA relative;
        WatcherDir* dir = FindWatch(event.watch, relative);
        if (dir == nullptr) continue;
        if (event.mask & IN_IGNORED) {
            // The system dropped the watch: the folder was deleted or its file system unmounted.
            if (event.watch != dir->nWatch) {
                dir->subfolders.erase(event.watch);
                continue;
            }
            TRACE_ERROR("XFileSystemWatcher::GetQueuedStatus", "watch of %@ ended", dir->path);
            dir->nWatch = -1;
            StopWatching(*dir);
            for (auto it = m_dirs.begin(); it != m_dirs.end(); ++it) {
                if (it->get() == dir) {
                    m_dirs.erase(it);
                    break;
                }
            }
            continue;
        }
        if (event.name.IsEmpty()) continue;
        const XStringA entry = relative.IsEmpty() ? event.name : relative + "/" + event.name;

        // The other half of a move within this directory (or its tree): the entry's new or old name.
        XStringA partnerEntry;
        bool paired = false;
        if (event.mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
            const std::uint32_t partner = (event.mask & IN_MOVED_FROM) ? IN_MOVED_TO : IN_MOVED_FROM;
            for (std::size_t j = 0; j < events.size() && !paired; ++j) {
                XStringA partnerRelative;
                paired = j != i && (events[j].mask & partner) && events[j].cookie == event.cookie &&
                         FindWatch(events[j].watch, partnerRelative) == dir;
                if (paired)
                    partnerEntry =
                        partnerRelative.IsEmpty() ? events[j].name : partnerRelative + "/" + events[j].name;
            }
        }
        if (dir->bWatchSubtree && (event.mask & IN_ISDIR))
            FollowTree(*dir, event.mask, entry, paired, partnerEntry);
        if ((event.mask & dir->nNotifyFilter) == 0) continue;
        const int action = ActionOf(event.mask, paired);
        if (action == 0) continue;
        changes.push_back(CHANGE_DIR{dir->nRegistration, JoinPath(dir->path, entry), action, now,
                                     dir->pfnCallback, dir->pContext});
    }
}

void XFileSystemWatcher::FollowTree(WatcherDir& dir, std::uint32_t mask, const XStringA& entry, bool paired,
                                    const XStringA& partnerEntry)
{
    if (mask & IN_MOVED_FROM) {
        // A folder renamed inside the tree keeps its watches under the new name, so changes already
        // queued for it are reported there; one moved out of the tree is no longer watched.
        if (paired)
            RenameSubfolders(dir, entry, partnerEntry);
        else
            RemoveSubfolders(dir, entry);
    } else if (mask & IN_DELETE) {
        RemoveSubfolders(dir, entry);
    } else if ((mask & IN_CREATE) || ((mask & IN_MOVED_TO) && !paired)) {
        AddSubfolders(dir, entry);
    }
}

WatcherDir* XFileSystemWatcher::FindWatch(int watch, XStringA& relative)
{
    for (auto& dir : m_dirs) {
        if (dir->nWatch == watch) {
            relative.Empty();
            return dir.get();
        }
        auto sub = dir->subfolders.find(watch);
        if (sub != dir->subfolders.end()) {
            relative = sub->second;
            return dir.get();
        }
    }
    return nullptr;
}

void XFileSystemWatcher::AddSubfolders(WatcherDir& dir, const XStringA& relative)
{
    // Walks the tree below relative ("" for the directory itself, already watched), adding a watch
    // for each folder; symbolic links are not followed, and a folder watched already is skipped.
    std::vector<std::pair<XStringA, int>> pending{{relative, 0}};
    while (!pending.empty()) {
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        const XStringA full = folder.IsEmpty() ? dir.path : JoinPath(dir.path, folder);
        if (!folder.IsEmpty()) {
            const int watch = AddWatch(m_fdNotify, full, dir.nNotifyFilter | kTreeEvents | IN_DONT_FOLLOW);
            if (watch < 0) continue;
            dir.subfolders[watch] = folder;
        }
        if (depth >= kMaxTreeDepth) continue;
        std::error_code error;
        for (std::filesystem::directory_iterator it(full.GetBuffer(), error), end; !error && it != end;
             it.increment(error)) {
            std::error_code typeError;
            if (it->is_symlink(typeError) || !it->is_directory(typeError)) continue;
            const XStringA name = it->path().filename().c_str();
            pending.emplace_back(folder.IsEmpty() ? name : folder + "/" + name, depth + 1);
        }
    }
}

void XFileSystemWatcher::RemoveSubfolders(WatcherDir& dir, const XStringA& relative)
{
    const XStringA prefix = relative + "/";
    for (auto it = dir.subfolders.begin(); it != dir.subfolders.end();) {
        if (it->second == relative || it->second.StartsWith(prefix.GetBuffer())) {
            ::inotify_rm_watch(m_fdNotify, it->first);
            it = dir.subfolders.erase(it);
        } else {
            ++it;
        }
    }
}

void XFileSystemWatcher::RenameSubfolders(WatcherDir& dir, const XStringA& from, const XStringA& to)
{
    const XStringA prefix = from + "/";
    for (auto& sub : dir.subfolders) {
        if (sub.second == from)
            sub.second = to;
        else if (sub.second.StartsWith(prefix.GetBuffer()))
            sub.second = to + sub.second.Mid(from.GetLength());
    }
}

void XFileSystemWatcher::StopWatching(WatcherDir& dir)
{
    for (const auto& sub : dir.subfolders) ::inotify_rm_watch(m_fdNotify, sub.first);
    dir.subfolders.clear();
    if (dir.nWatch >= 0) ::inotify_rm_watch(m_fdNotify, dir.nWatch);
    dir.nWatch = -1;
}
