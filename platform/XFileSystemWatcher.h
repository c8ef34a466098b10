// A worker that waits for changes in registered directories (inotify) and hands each change, on its
// own thread, to the callback registered with the directory. Register, Unregister and StopAll are safe
// from any thread; callbacks run on the watcher's thread with no lock held, so a callback may call
// Unregister. Once Unregister (or StopAll) has returned, the registrations it removed get no further
// callback: a change is handed over only while its registration stands, and a callback in progress is
// waited for (unless the caller is that callback).
//
// With nothing registered the worker suspends itself, and Register resumes it; the check and the
// suspension happen under m_mutexDirs, which Register also holds, so a registration is never missed.
// The worker blocks in poll on the inotify descriptor and a wake event; StopAll and Unregister signal
// the event, so the destructor (Quit, StopAll, Resume, Join) returns promptly. Lock order: m_mutexDirs,
// then the XThread's own leaf lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CWakeEvent.h"
#include "XThread.h"

// Action codes given to a callback.
enum WatchAction : int {
    kWatchAdded = 1,
    kWatchRemoved = 2,
    kWatchModified = 3,
    kWatchRenamedOld = 4,  // the old name of an entry given a new name
    kWatchRenamedNew = 5,  // its new name
};

// One change: the changed entry's full path (directory "/" name), the action, seconds since 1970 UTC
// taken when the change was read, and the context given at registration.
using WatcherCallback = void (*)(const XStringA& path, int action, std::int64_t time, void* context);

// One watched directory.
struct WatcherDir
{
    std::uint64_t nRegistration = 0;  // never reused: a change names the registration it belongs to
    XStringA path;
    int nWatch = -1;  // inotify watch descriptor of the directory itself: the key of its changes
    std::uint32_t nNotifyFilter = 0;
    bool bWatchSubtree = false;
    WatcherCallback pfnCallback = nullptr;
    void* pContext = nullptr;
    // With bWatchSubtree: watch descriptor of each watched subfolder -> its path relative to path.
    std::map<int, XStringA> subfolders;
};

// One change collected under the lock and delivered after it.
struct CHANGE_DIR
{
    std::uint64_t nRegistration = 0;
    XStringA path;
    int action = 0;
    std::int64_t time = 0;
    WatcherCallback pfnCallback = nullptr;
    void* pContext = nullptr;
};

class XFileSystemWatcher : public XThread
{
public:
    // Added, removed, written and renamed entries (inotify IN_CREATE, IN_DELETE, IN_MODIFY, IN_MOVED_*).
    static const std::uint32_t kDefaultNotifyFilter;

    // Runs Init and starts the worker (period 10 ms), which suspends itself while nothing is watched.
    XFileSystemWatcher();
    ~XFileSystemWatcher() override;

    // With nothing watched suspends the worker; otherwise waits for changes and calls their callbacks.
    int Run() final;

    // Creates the inotify instance; true on success (and when the wake-up event exists). No privilege is
    // needed for watching on this system, so none is asked for.
    bool Init();
    // Starts watching an existing directory (trailing "/" ignored); filter is a set of inotify event
    // bits, watchSubtree also watches every folder below it, present or made later. False when the
    // directory cannot be watched or is watched already; resumes the worker on success.
    bool Register(const XStringA& directory, WatcherCallback callback, void* context,
                  std::uint32_t filter = kDefaultNotifyFilter, bool watchSubtree = false);
    // Stops watching the directory with exactly this path, or the directory holding this path when it
    // is not a directory itself; returns after its callback in progress, if any, has ended.
    // REQUIRES: off the worker, the caller holds no lock that the callback takes.
    void Unregister(const XStringA& path);
    // Stops watching every directory, wakes the worker's wait and returns after a callback in progress
    // has ended. REQUIRES: as for Unregister.
    void StopAll();
    // Waits for changes and appends them to changes: 0 when changes were collected, -1 otherwise.
    // Worker only.
    int GetQueuedStatus(std::vector<CHANGE_DIR>& changes);
    int GetWatchedCount() const;

private:
    struct RawEvent;
    static unsigned WatcherProc(void* argument);
    int WaitForEvents();
    // Calls the change's callback when its registration still stands, marked as in progress.
    void Deliver(const CHANGE_DIR& change);
    // After a registration was removed under lock: waits until no callback of it is in progress, unless
    // the caller is the worker (a callback removing a registration).
    void WaitForDelivery(std::unique_lock<std::mutex>& lock, std::uint64_t nRegistration);
    void CollectChanges(const std::vector<RawEvent>& events, std::vector<CHANGE_DIR>& changes);
    // The record and relative folder of a watch descriptor; null when it is not ours.
    WatcherDir* FindWatch(int watch, XStringA& relative);
    void AddSubfolders(WatcherDir& dir, const XStringA& relative);
    void RemoveSubfolders(WatcherDir& dir, const XStringA& relative);
    void RenameSubfolders(WatcherDir& dir, const XStringA& from, const XStringA& to);
    // Keeps the watches of a subtree in step with a folder made, deleted, renamed or moved.
    void FollowTree(WatcherDir& dir, std::uint32_t mask, const XStringA& entry, bool paired,
                    const XStringA& partnerEntry);
    void StopWatching(WatcherDir& dir);

    int m_fdNotify = -1;
    CWakeEvent m_wake;

    mutable std::mutex m_mutexDirs;
    std::vector<std::unique_ptr<WatcherDir>> m_dirs;
    std::uint64_t m_nLastRegistration = 0;
    // The registration whose callback runs now, 0 when none; m_condDelivered tells when it ends.
    std::uint64_t m_nDelivering = 0;
    std::condition_variable m_condDelivered;

    // Read by the worker only. 4096 bytes hold at least one event with the longest name.
    alignas(8) unsigned char m_buffer[4096];
};
