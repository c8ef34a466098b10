/*
 * Keeps the running printers in step with the configuration file by comparing its
 * name-to-definition map with the one from the previous read. OnChange, on the watcher's thread,
 * only sets a flag; the worker passes through WaitForChange and WaitForQuiet to Reload, which
 * applies the differences. m_mutexState guards the flags and the count and is given back during a
 * reload, so a change arriving meanwhile is kept for another round. m_printers needs no lock:
 * Start fills it before the worker exists, and after that only the worker uses it.
 */
#include "CIniReloader.h"

#include <chrono>

#include "CDeviceController.h"
#include "CDeviceInfo.h"
#include "CDeviceManager.h"
#include "COstraServerConfig.h"
#include "Trace.h"

namespace {

// Only "/" separates: "conf/a.ini" gives "a.ini", and a path without one comes back whole.
XStringA BaseName(const XStringA& path)
{
    const int slash = path.ReverseFind("/");
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

void AppendName(XStringA& list, const XStringA& name)
{
    if (!list.IsEmpty()) list += ", ";
    list += name;
}

// An empty list adds nothing, so added "A, B" and removed "C" give "added A, B; removed C".
void AppendPart(XStringA& summary, const char* what, const XStringA& names)
{
    if (names.IsEmpty()) return;
    if (!summary.IsEmpty()) summary += "; ";
    summary.AppendFormat("%s %@", what, names);
}

}  // namespace

CIniReloader::CIniReloader(COstraServerConfig& config, CDeviceManager& manager, RemoveFn removeDevice,
                           ReportFn report, AppliedFn applied)
    : m_config(config),
      m_manager(manager),
      m_fnRemove(std::move(removeDevice)),
      m_fnReport(std::move(report)),
      m_fnApplied(std::move(applied))
{}

CIniReloader::~CIniReloader()
{
    Stop();
}

bool CIniReloader::Start()
{
    // Set before the watch begins, because OnChange reads it on the watcher's thread without a
    // lock.
    m_strFileName = BaseName(m_config.GetFilePath());
    // The first reload compares with this map; a printer missing from it could not be noticed as
    // removed.
    m_printers = ReadPrinters();
    if (!m_config.WatchFile(&CIniReloader::OnChange, this)) {
        TRACE_ERROR("CIniReloader::Start", "cannot watch %@; edits take effect at the next start",
                    m_config.GetFilePath());
        return false;
    }
    m_bWatching = true;
    m_worker = std::thread([this] { WorkerLoop(); });
    return true;
}

void CIniReloader::Stop()
{
    if (m_bWatching) {
        m_config.StopWatchingFile();
        m_bWatching = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexState);
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep.
        m_bStopping = true;
    }
    m_condChanged.notify_all();
    // Not joinable when Start failed or Stop has already run, so a second Stop, as from the
    // destructor, does nothing here.
    if (m_worker.joinable()) m_worker.join();
}

int CIniReloader::GetReloadCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    return m_nReloads;
}

void CIniReloader::OnChange(const XStringA& path, int /*action*/, std::int64_t /*time*/, void* context)
{
    CIniReloader* self = static_cast<CIniReloader*>(context);
    // Written, replaced, renamed away or removed: each is a reason to look at the file again.
    if (BaseName(path) != self->m_strFileName) return;
    {
        std::lock_guard<std::mutex> lock(self->m_mutexState);
        // Several changes before the worker wakes become one reload.
        self->m_bChanged = true;
    }
    self->m_condChanged.notify_all();
}

void CIniReloader::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutexState);
    bool cutPending = false;
    while (true) {
        bool takeCut = false;
        if (!WaitForChange(lock, cutPending, takeCut)) return;
        if (!takeCut && !WaitForQuiet(lock)) return;
        ++m_nReloads;
        lock.unlock();
        // Runs without the lock, so OnChange need not wait for a reload; a change during it leaves
        // m_bChanged set and the next WaitForChange returns at once.
        cutPending = !Reload(takeCut);
        lock.lock();
    }
}

bool CIniReloader::WaitForChange(std::unique_lock<std::mutex>& lock, bool cutPending, bool& takeCut)
{
    auto woken = [this] { return m_bStopping || m_bChanged; };
    if (!cutPending) {
        m_condChanged.wait(lock, woken);
    } else if (!m_condChanged.wait_for(lock, std::chrono::milliseconds(kCutLineSettleMs), woken)) {
        // Nothing more came: the writer has finished, and the file ends so.
        takeCut = true;
    }
    return !m_bStopping;
}

bool CIniReloader::WaitForQuiet(std::unique_lock<std::mutex>& lock)
{
    // An editor saving a file may write it in several steps; the file is read once they have stopped,
    // and at the latest kMaxDelayMs after the first, so that a file written without pause still counts.
    const auto latest = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMaxDelayMs);
    // Changes at 0, 200 and 400 ms move the end of the quiet time to 300, 500 and 700 ms, so the
    // file is read at 700. After a change at 1400 the wait ends at 1500, not 1700.
    while (!m_bStopping && m_bChanged) {
        // Cleared before waiting, so that only a newer change ends the wait early.
        m_bChanged = false;
        const auto quietEnd =
            std::min(latest, std::chrono::steady_clock::now() + std::chrono::milliseconds(kQuietMs));
        if (!m_condChanged.wait_until(lock, quietEnd, [this] { return m_bStopping || m_bChanged; })) break;
        if (std::chrono::steady_clock::now() >= latest) break;
    }
    // Leaving at the latest time can find the flag still set; the read that follows covers that
    // change too.
    m_bChanged = false;
    return !m_bStopping;
}

bool CIniReloader::Reload(bool takeCut)
{
    if (!takeCut && m_config.IsLastLineCut()) {
        TRACE("CIniReloader::Reload",
              "%@ ends in a line without its line break: applied once the rest comes, or as it is in %d ms",
              m_strFileName, kCutLineSettleMs);
        return false;
    }
    XStringA problem;
    // Load runs only when the check has passed. A failure still returns true, since the file has
    // been dealt with and no cut line is awaited.
    if (!m_config.CheckFile(problem) || !m_config.Load()) {
        if (problem.IsEmpty()) problem.Format("%@ cannot be read", m_config.GetFilePath());
        problem += "; the running printers are kept";
        TRACE_ERROR("CIniReloader::Reload", "%@", problem);
        if (m_fnReport) m_fnReport(m_strFileName, problem);
        return true;
    }
    // Comes before the comparison below, as these settings can change while every printer's
    // definition stays the same.
    m_manager.ApplySettings();
    const std::map<XStringA, XStringA> printers = ReadPrinters();
    if (printers == m_printers) return true;

    XStringA added;
    XStringA changed;
    XStringA removed;
    for (const auto& [name, deviceText] : printers) {
        const auto before = m_printers.find(name);
        if (before != m_printers.end() && before->second == deviceText) continue;
        // Asked before ApplyPrinter, which may add the printer and so change the answer.
        const bool running = m_manager.IsExists(name);
        XStringA applied;
        if (!ApplyPrinter(name, deviceText, applied)) {
            XStringA text;
            text.Format("%@ in %@ is refused: %@ is no label printer definition; %s", name, m_strFileName,
                        deviceText, running ? "the printer keeps its settings" : "it does not run");
            TRACE_ERROR("CIniReloader::Reload", "%@", text);
            if (m_fnReport) m_fnReport(name, text);
            continue;
        }
        if (applied.IsEmpty()) continue;
        AppendName(running ? changed : added, name);
    }
    // Walks the previous map to find names the file no longer has; those not running need no
    // removal.
    for (const auto& [name, deviceText] : m_printers) {
        if (printers.count(name) != 0 || !m_manager.IsExists(name)) continue;
        if (m_fnRemove(name)) AppendName(removed, name);
    }
    // Refused definitions are kept too, so the same text is not tried and reported again at each
    // reload.
    m_printers = printers;

    XStringA summary;
    AppendPart(summary, "added", added);
    AppendPart(summary, "changed", changed);
    AppendPart(summary, "removed", removed);
    if (!summary.IsEmpty()) {
        summary = m_strFileName + " applied: " + summary;
        TRACE("CIniReloader::Reload", "%@", summary);
    }
    // Also called with an empty summary, for instance when the only changed printer was refused.
    if (m_fnApplied) m_fnApplied(summary);
    return true;
}

// The map sorts by name, so merely reordering the printers in the file makes no difference to
// Reload.
std::map<XStringA, XStringA> CIniReloader::ReadPrinters() const
{
    std::map<XStringA, XStringA> printers;
    const XStringAList names = m_config.GetDeviceNames();
    for (int i = 0; i < names.GetCount(); ++i)
        printers[names.GetAt(i)] = m_config.GetDeviceText(names.GetAt(i));
    return printers;
}

bool CIniReloader::ApplyPrinter(const XStringA& name, const XStringA& deviceText, XStringA& applied)
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(deviceText);
    if (!info || !info->IsLabelPrinter()) return false;
    // The shared pointer keeps the controller alive during the comparison, even if the printer is
    // removed meanwhile.
    const std::shared_ptr<CDeviceController> controller = m_manager.FindByName(name);
    if (!controller) {
        if (!m_manager.AddDevice(deviceText)) return false;
        applied = "added";
        return true;
    }
    // A printer the program itself saved runs with these settings already.
    if (controller->GetDeviceType() == info->m_nPrinterType &&
        controller->GetPortType() == info->m_nPortType && controller->GetPortName() == info->m_strPortName) {
        // applied stays empty, which keeps this printer out of Reload's summary.
        return true;
    }
    if (!m_manager.UpdateDevice(deviceText)) return false;
    applied = "changed";
    return true;
}
