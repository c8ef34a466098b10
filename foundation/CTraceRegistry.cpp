// The trace table, file naming and roll-over, and the queue of lines with its grouped writes.
//
// Lock order: m_mutexTraces, then m_mutexQueue, m_mutexLevels or m_mutexFailure (never two at once), or
// the program-home lock taken inside GetProgramFolder; the home lock is never held while calling into
// this file. m_mutexHandler is held only while the failure handler runs, with none of the others.
#include "CTraceRegistry.h"

#include <cstdint>
#include <ctime>
#include <filesystem>

#include "CTraceBatch.h"
#include "ProgramLocation.h"

namespace {

using TimePoint = std::chrono::system_clock::time_point;

constexpr std::uintmax_t kSizeLimitMiB = 3;
constexpr std::chrono::hours kAgeLimit{1};
// The most queue entries whose store is kept for the next lines.
constexpr std::size_t kKeptQueueLines = 4096;

std::tm LocalTime(TimePoint time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// "<base>_MMDD_HHMM<extension>" in local time.
XStringA MakeFileName(const XStringA& baseName, const char* extension, TimePoint time)
{
    const std::tm local = LocalTime(time);
    XStringA name;
    name.Format("%@_%02d%02d_%02d%02d%s", baseName, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, extension);
    return name;
}

// "Operation(line) :  [<ERROR> ]message\r\n", the message cut at its first NUL: a line after its time
// stamp.
XStringA MakeLineText(const char* operation, int line, bool isError, const XStringA& message)
{
    XStringA text;
    text.Format("%s(%d) :  ", operation, line);
    if (isError) text.Append("<ERROR> ");
    text.Append(message.GetBuffer());
    text.Append("\r\n");
    return text;
}

// "(HH:MM:SS.mmm) " in local time.
XStringA MakeTimeStamp(TimePoint time)
{
    const std::tm local = LocalTime(time);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    const int milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
    XStringA stamp;
    stamp.Format("(%02d:%02d:%02d.%03d) ", local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return stamp;
}

XStringA CutExeSuffix(const XStringA& baseName)
{
    if (!baseName.EndsWith(".exe")) return baseName;
    return baseName.Left(baseName.ReverseFind("."));
}

}  // namespace

CTraceRegistry& CTraceRegistry::Instance()
{
    static CTraceRegistry* const s_pRegistry = new CTraceRegistry();
    return *s_pRegistry;
}

void CTraceRegistry::Register(int key, int level, const XStringA& baseName, const XStringA& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        if (!m_bFolderSet) {
            if (folder.IsEmpty()) {
                SetDefaultFolderIfUnset();
            } else {
                // A relative folder lives in the program folder, so the home folder option moves it too.
                m_strFolder = folder.StartsWith("/") ? folder : GetProgramFolder() + "/" + folder;
                if (m_strFolder.EndsWith("/")) m_strFolder.Delete(m_strFolder.GetLength() - 1, 1);
                m_bFolderSet = true;
            }
            PruneFolder(Now());
        }
        if (m_traces.find(key) == m_traces.end()) {
            m_traces[key].strBaseName = CutExeSuffix(baseName);
            SetLevel(key, level);
        }
    }
    WriteQueued();
}

void CTraceRegistry::Close(int key)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        // Lines queued before the close are the trace's last ones.
        WriteQueueLocked();
        const auto found = m_traces.find(key);
        if (found != m_traces.end()) {
            const XStringA fileName = found->second.strCurrentFile;
            m_traces.erase(found);
            SetLevel(key, 0);
            if (!fileName.IsEmpty()) ReleaseFile(fileName);
        }
        if (m_traces.empty()) {
            m_strFolder.Empty();
            m_bFolderSet = false;
        }
    }
    WriteQueued();
}

bool CTraceRegistry::IsEnabled(int key, int minLevel)
{
    const int level = LevelOf(key);
    return level > 0 && level >= minLevel;
}

void CTraceRegistry::WriteText(int key, int minLevel, const char* operation, int line, bool isError,
                               const XStringA& message)
{
    if (!IsEnabled(key, minLevel)) return;
    QueuedLine queued{key, {}, MakeLineText(operation, line, isError, message)};
    bool bFull = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        // Stamped as it joins the queue, so the file's order is the order of the stamps.
        queued.tWhen = Now();
        m_nQueuedBytes += static_cast<std::size_t>(queued.strText.GetLength());
        bFull = m_nQueuedBytes >= kMaxQueuedBytes;
        m_queue.push_back(std::move(queued));
    }
    if (bFull || !CTraceBatch::IsOpenOnThisThread()) WriteQueued();
}

void CTraceRegistry::WriteBinary(int key, const void* bytes, int length)
{
    if (bytes == nullptr || length <= 0) return;
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        const auto found = m_traces.find(key);
        if (found != m_traces.end() && IsEnabled(key, 1)) {
            CTraceFile* file = PrepareFile(found->second, ".bin", Now());
            if (file != nullptr) {
                file->Append(bytes, length);
                NoteOutcome(*file, true);
            }
        }
    }
    WriteQueued();
}

void CTraceRegistry::WriteFatal(const char* operation, int line, const XStringA& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        SetDefaultFolderIfUnset();
        const TimePoint now = Now();
        // A fatal file is named after the current minute on every write, so rolling it over by size
        // would give the same name again: it is simply appended to.
        std::error_code ignored;
        std::filesystem::create_directory(m_strFolder.GetBuffer(), ignored);
        const XStringA text = MakeTimeStamp(now) + MakeLineText(operation, line, true, message);
        // Fatal lines are rare: their file is opened for the one line.
        CTraceFile file;
        if (file.Open(MakePath(MakeFileName("fatal", ".log", now))))
            file.Append(text.GetBuffer(), text.GetLength());
        NoteOutcome(file, true);
    }
    WriteQueued();
}

XStringA CTraceRegistry::GetFolder()
{
    XStringA folder;
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        folder = m_strFolder;
    }
    WriteQueued();
    return folder;
}

void CTraceRegistry::WriteQueued()
{
    WriteQueuedLines();
    if (m_bReportPending) ReportFailure();
}

void CTraceRegistry::WriteQueuedLines()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            if (m_queue.empty()) return;
        }
        // The holder looks at the queue again after letting go, so lines left to it are not stranded.
        std::unique_lock<std::mutex> lock(m_mutexTraces, std::try_to_lock);
        if (!lock.owns_lock()) return;
        WriteQueueLocked();
    }
}

void CTraceRegistry::WriteQueuedAfterBatch(bool lastBatch, std::chrono::milliseconds maxHold)
{
    if (!lastBatch) {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (m_queue.empty() || Now() - m_queue.front().tWhen < maxHold) return;
    }
    WriteQueued();
}

void CTraceRegistry::Flush()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        WriteQueueLocked();
    }
    WriteQueued();
}

void CTraceRegistry::SetFailureHandler(std::function<void(const XStringA& message)> handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexHandler);
    m_failureHandler = std::move(handler);
}

void CTraceRegistry::ReportFailure()
{
    XStringA message;
    {
        std::lock_guard<std::mutex> lock(m_mutexFailure);
        message = m_strPendingFailure;
        m_strPendingFailure.Empty();
        m_bReportPending = false;
    }
    if (message.IsEmpty()) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutexHandler);
    if (m_failureHandler) m_failureHandler(message);
}

void CTraceRegistry::NoteOutcome(CTraceFile& file, bool bWrote)
{
    const XStringA error = file.TakeError();
    std::lock_guard<std::mutex> lock(m_mutexFailure);
    if (error.IsEmpty()) {
        if (bWrote) m_bFailing = false;
        return;
    }
    if (m_bFailing) return;
    m_bFailing = true;
    m_strPendingFailure.Format("the trace cannot be written (%@); its lines are dropped until it can", error);
    m_bReportPending = true;
}

void CTraceRegistry::SetClock(Clock clock)
{
    m_clock = clock;
}

void CTraceRegistry::SetRetention(int maxAgeDays, int maxSizeMB)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexTraces);
        m_retention.SetLimits(maxAgeDays, maxSizeMB);
    }
    WriteQueued();
}

std::chrono::system_clock::time_point CTraceRegistry::Now() const
{
    const Clock clock = m_clock.load();
    return clock != nullptr ? clock() : std::chrono::system_clock::now();
}

int CTraceRegistry::LevelOf(int key)
{
    std::shared_lock<std::shared_mutex> lock(m_mutexLevels);
    const auto found = m_levels.find(key);
    return found != m_levels.end() ? found->second : 0;
}

void CTraceRegistry::SetLevel(int key, int level)
{
    std::lock_guard<std::shared_mutex> lock(m_mutexLevels);
    if (level > 0) {
        m_levels[key] = level;
    } else {
        m_levels.erase(key);
    }
}

void CTraceRegistry::WriteQueueLocked()
{
    std::vector<QueuedLine> lines;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        lines.swap(m_queue);
        m_nQueuedBytes = 0;
    }
    if (lines.empty()) return;
    for (const QueuedLine& queued : lines) {
        const auto found = m_traces.find(queued.nKey);
        // Closed since: its lines were written at the close, and none after it.
        if (found == m_traces.end()) continue;
        CTraceFile* file = PrepareFile(found->second, ".log", queued.tWhen);
        if (file == nullptr) continue;
        QueueTimeStamp(*file, queued.tWhen);
        file->Queue(queued.strText.GetBuffer(), queued.strText.GetLength());
    }
    for (auto& [name, file] : m_files) {
        const bool bWrote = file.HasQueued();
        file.Flush();
        NoteOutcome(file, bWrote);
    }
    // The emptied vector goes back as the queue's next store when nothing was queued meanwhile.
    lines.clear();
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    if (m_queue.empty() && lines.capacity() <= kKeptQueueLines) m_queue.swap(lines);
}

void CTraceRegistry::QueueTimeStamp(CTraceFile& file, TimePoint time)
{
    // The local time is worked out once a second: lines come far more often.
    const auto second = std::chrono::floor<std::chrono::seconds>(time);
    if (m_strStampSecond.IsEmpty() || second != m_tStampSecond) {
        const std::tm local = LocalTime(time);
        m_strStampSecond.Format("(%02d:%02d:%02d.", local.tm_hour, local.tm_min, local.tm_sec);
        m_tStampSecond = second;
    }
    const int milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time - second).count());
    const char rest[] = {static_cast<char>('0' + milliseconds / 100),
                         static_cast<char>('0' + milliseconds / 10 % 10),
                         static_cast<char>('0' + milliseconds % 10), ')', ' '};
    file.Queue(m_strStampSecond.GetBuffer(), m_strStampSecond.GetLength());
    file.Queue(rest, sizeof rest);
}

void CTraceRegistry::SetDefaultFolderIfUnset()
{
    if (m_bFolderSet) return;
    m_strFolder = GetProgramFolder() + "/Log";
    m_bFolderSet = true;
}

CTraceFile* CTraceRegistry::PrepareFile(TraceInfo& info, const char* extension, TimePoint now)
{
    if (info.strCurrentFile.IsEmpty()) {
        info.strCurrentFile = MakeFileName(info.strBaseName, extension, now);
        info.tCreated = now;
    }
    CTraceFile* file = OpenFile(info, now);
    if (file == nullptr) return nullptr;
    const bool tooBig = file->GetSize() / (1024 * 1024) >= kSizeLimitMiB;
    const bool tooOld = info.tCreated < now - kAgeLimit;
    if (!tooBig && !tooOld) return file;
    // Within the same minute the new name is the old one, and writing goes on in the same file.
    const XStringA next = MakeFileName(info.strBaseName, extension, now);
    if (next == info.strCurrentFile) return file;
    return RollOver(info, next, now);
}

CTraceFile* CTraceRegistry::OpenFile(TraceInfo& info, TimePoint now)
{
    CTraceFile& file = m_files[info.strCurrentFile];
    if (file.IsStillAtPath(now)) return &file;
    const XStringA path = MakePath(info.strCurrentFile);
    std::error_code ignored;
    if (!std::filesystem::exists(path.GetBuffer(), ignored)) {
        // This write makes the file (again, when it was moved away): its age starts now.
        std::filesystem::create_directory(m_strFolder.GetBuffer(), ignored);
        info.tCreated = now;
    }
    if (file.Open(path)) return &file;
    // Dropped; the next message tries again.
    NoteOutcome(file, false);
    m_files.erase(info.strCurrentFile);
    return nullptr;
}

CTraceFile* CTraceRegistry::RollOver(TraceInfo& info, const XStringA& next, TimePoint now)
{
    const XStringA previous = info.strCurrentFile;
    info.strCurrentFile = next;
    info.tCreated = now;
    ReleaseFile(previous);
    PruneFolder(now);
    return OpenFile(info, now);
}

void CTraceRegistry::ReleaseFile(const XStringA& fileName)
{
    for (const auto& [key, info] : m_traces) {
        if (info.strCurrentFile == fileName) return;
    }
    m_files.erase(fileName);
}

XStringA CTraceRegistry::MakePath(const XStringA& fileName) const
{
    XStringA path;
    path.Format("%@/%@", m_strFolder, fileName);
    return path;
}

void CTraceRegistry::PruneFolder(std::chrono::system_clock::time_point now)
{
    std::set<XStringA> writing;
    for (const auto& [key, info] : m_traces) {
        if (!info.strCurrentFile.IsEmpty()) writing.insert(info.strCurrentFile);
    }
    m_retention.Prune(m_strFolder, writing, now);
}
