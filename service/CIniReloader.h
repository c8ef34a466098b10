// Applies edits of the configuration file made while the program runs. It watches the file's folder
// through the configuration's ini store; once the file has been written (or replaced, or removed) and
// left alone for a moment, it checks the file, loads it again and applies the printers added, removed
// or changed in it since it was last read, the way the printer setting dialog does: new printers through
// the device manager's AddDevice, changed ones through its UpdateDevice, removed ones through the
// service's RemoveDevice. A file that does not read as an ini file, or a printer the device manager
// refuses, is traced and reported, and the running printers stay as they are. The program's own saves
// apply nothing: the printers of a file it saved are the ones already running.
//
// Every reload gives the settings that apply to all printers (whether jobs may read files) to every
// running printer, not only to those it adds.
//
// A file whose last line has no line break yet is being written: it is not applied (its last value may
// be cut) until the next change comes, or until it has stayed so for kCutLineSettleMs (an editor that
// ends a file without a line break), when it is read once more and applied as it is.
//
// Design: the watcher's thread only notes that the file changed; a worker of its own waits until no
// change has come for kQuietMs (or kMaxDelayMs after the first), then reloads. Start and Stop: the
// application's thread; the report and applied functions run on the worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "XStringA.h"

class CDeviceManager;
class COstraServerConfig;

class CIniReloader
{
public:
    static constexpr int kQuietMs = 300;
    static constexpr int kMaxDelayMs = 1500;
    static constexpr int kCutLineSettleMs = 5000;

    // What the reloader found wrong (a subject, the file or a printer's name, and a sentence), and what
    // it applied (one sentence naming the printers added, changed and removed).
    using ReportFn = std::function<void(const XStringA& subject, const XStringA& text)>;
    using AppliedFn = std::function<void(const XStringA& summary)>;
    using RemoveFn = std::function<bool(const XStringA& name)>;

    // REQUIRES: config and manager outlive the reloader; removeDevice removes a running printer (the
    // service's RemoveDevice).
    CIniReloader(COstraServerConfig& config, CDeviceManager& manager, RemoveFn removeDevice, ReportFn report,
                 AppliedFn applied);
    ~CIniReloader();
    CIniReloader(const CIniReloader&) = delete;
    CIniReloader& operator=(const CIniReloader&) = delete;

    // Takes the configured printers as the ones running and starts watching; false (traced) when the
    // file's folder cannot be watched.
    bool Start();
    // Stops watching and ends the worker; a reload under way finishes first.
    void Stop();
    // How many times the file was read again: for tests.
    int GetReloadCount() const;

private:
    static void OnChange(const XStringA& path, int action, std::int64_t time, void* context);
    void WorkerLoop();
    // Waits until the changes have stopped for a moment; false when stopping. REQUIRES: lock held.
    bool WaitForQuiet(std::unique_lock<std::mutex>& lock);
    // Waits for the next change, or, after a file with a cut last line, at most kCutLineSettleMs for it;
    // false when stopping. takeCut is set when the time ran out with no change. REQUIRES: lock held.
    bool WaitForChange(std::unique_lock<std::mutex>& lock, bool cutPending, bool& takeCut);
    // Reads the file again and applies it; false, applying nothing, when its last line is cut and
    // takeCut is not set.
    bool Reload(bool takeCut);
    std::map<XStringA, XStringA> ReadPrinters() const;
    // Makes the running printer of that name match the definition; false when the manager refuses it.
    // applied is "added" or "changed", or stays empty when the printer ran so already.
    bool ApplyPrinter(const XStringA& name, const XStringA& deviceText, XStringA& applied);

    COstraServerConfig& m_config;
    CDeviceManager& m_manager;
    RemoveFn m_fnRemove;
    ReportFn m_fnReport;
    AppliedFn m_fnApplied;
    XStringA m_strFileName;
    // Worker only: the printers of the file as last read, name -> definition text.
    std::map<XStringA, XStringA> m_printers;

    mutable std::mutex m_mutexState;
    std::condition_variable m_condChanged;
    bool m_bChanged = false;
    bool m_bStopping = false;
    int m_nReloads = 0;

    std::thread m_worker;
    bool m_bWatching = false;
};
