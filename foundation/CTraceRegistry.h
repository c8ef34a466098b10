// The process-wide table of open traces behind the functions of Trace.h: each key's level, file base
// name and current file, the log folder, and the appending of lines with roll-over by size and age.
// Safe from any thread; used only by Trace.cpp and tests.
//
// A line is formatted by its caller without a lock, time-stamped and queued under a short lock
// (m_mutexQueue), and written by whichever thread holds the table lock (m_mutexTraces): a caller that
// finds the table lock free writes every queued line itself before it returns, grouped into one write
// per file; a caller that finds it taken leaves its line to the holder, which looks at the queue again
// after letting go. So no thread waits behind another's write, a lone caller's line is in the file when
// its call returns, lines of one thread land in call order, and a write carries whole lines only. A
// thread inside a CTraceBatch only queues; its lines go out when the last batch open in the process ends
// (or a batch ends while the oldest line has waited its longest hold), with the next line of a thread
// outside any batch, or once kMaxQueuedBytes are queued.
//
// The table lock guards the table, the open files and the roll-over decisions; a trace that is closed
// has its queued lines written first and none afterwards. The levels are kept apart, under their own
// reader-writer lock (m_mutexLevels), so the check made before formatting never waits behind a write.
// A file stays open for appending between writes; its path is checked before a write at most once a
// second, and a file that was removed, moved away or replaced is opened again by name (lines of that
// second still go to the old file), so files may be read, moved or deleted while the program runs.
// Traces whose file names meet (the same base name in the same minute) share one open file.
//
// A trace that cannot be written (a full disk, a folder that cannot be made) drops its lines; the first
// failure after working writes is handed to the failure handler once, with no lock of the table held,
// and a write that works again makes the next failure reported too.
//
// A file's age is measured from the time this process first wrote to it under its current name, or
// re-created it after it had been removed: the standard library gives no birth time of a file, and a file
// name carries the minute it was made, so the difference is at most that minute.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "CTraceFile.h"
#include "CTraceRetention.h"
#include "XStringA.h"

// One open trace.
struct TraceInfo
{
    XStringA strBaseName;
    // The file name (without folder) written to; empty until the first write.
    XStringA strCurrentFile;
    // When the current file was made, by this process's reckoning (see above).
    std::chrono::system_clock::time_point tCreated;
};

class CTraceRegistry
{
public:
    using Clock = std::chrono::system_clock::time_point (*)();

    // The one registry of the process. It is never destroyed, so threads still tracing while the
    // process exits never meet a destroyed mutex.
    static CTraceRegistry& Instance();

    // Sets the log folder when not yet set; a key already registered keeps its level and name.
    void Register(int key, int level, const XStringA& baseName, const XStringA& folder);
    // Forgets the key; when no trace is left the log folder is forgotten too, as a fresh registry.
    void Close(int key);
    bool IsEnabled(int key, int minLevel);
    // Appends one time-stamped line when the key's level is at least minLevel: written before the call
    // returns unless another thread is writing (then that thread writes it) or this thread is inside a
    // CTraceBatch.
    void WriteText(int key, int minLevel, const char* operation, int line, bool isError,
                   const XStringA& message);
    // Appends raw bytes to the key's ".bin" file when the key is registered.
    void WriteBinary(int key, const void* bytes, int length);
    // Appends one error line to the fatal file of the current minute, whether or not a trace is open.
    void WriteFatal(const char* operation, int line, const XStringA& message);
    XStringA GetFolder();
    // Writes every queued line now, unless another thread is writing (which then writes them).
    void WriteQueued();
    // At the end of a batch: writes the queued lines when it was the last batch open in the process or
    // the oldest line has waited maxHold.
    void WriteQueuedAfterBatch(bool lastBatch, std::chrono::milliseconds maxHold);
    // Writes every queued line before returning, waiting for a thread that is writing.
    void Flush();

    // Who hears that the trace cannot be written; empty hears nothing. Waits for a call in progress.
    void SetFailureHandler(std::function<void(const XStringA& message)> handler);

    // Replaces the wall clock that time-stamps lines and names files; null restores the system clock.
    void SetClock(Clock clock);
    // The age and total size past which old trace files are removed (0: no limit); in force from the
    // next start of the trace or roll-over.
    void SetRetention(int maxAgeDays, int maxSizeMB);

    // Queued text past which a batch no longer holds lines back.
    static constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

private:
    // A line waiting for its write: everything after the time stamp, and the time.
    struct QueuedLine
    {
        int nKey = 0;
        std::chrono::system_clock::time_point tWhen;
        XStringA strText;
    };

    CTraceRegistry() = default;

    std::chrono::system_clock::time_point Now() const;
    // The key's level, 0 when it is not registered.
    int LevelOf(int key);
    void SetLevel(int key, int level);

    // Writes the queued lines unless another thread is writing, then reports a failure.
    void WriteQueuedLines();
    // Hands a failure noted by NoteOutcome to the handler; no lock of the table held.
    void ReportFailure();

    // REQUIRES: m_mutexTraces held by the caller, for all of these.
    // Takes the queue and writes it, one write per file.
    void WriteQueueLocked();
    // After an open or write of the file (bWrote: bytes were to go out): a failure after working writes
    // becomes the pending report, and a write that worked ends the failure.
    void NoteOutcome(CTraceFile& file, bool bWrote);
    // Queues the "(HH:MM:SS.mmm) " that starts a line.
    void QueueTimeStamp(CTraceFile& file, std::chrono::system_clock::time_point time);
    void SetDefaultFolderIfUnset();
    // The open file of the trace for a write now, after naming it and rolling it over as needed; null
    // when it cannot be opened.
    CTraceFile* PrepareFile(TraceInfo& info, const char* extension,
                            std::chrono::system_clock::time_point now);
    // The open file of the trace's current name, opened (again) when the path no longer names it.
    CTraceFile* OpenFile(TraceInfo& info, std::chrono::system_clock::time_point now);
    // The one place where a trace moves on to a new file (size or age): the old file is let go and the
    // new one opened.
    CTraceFile* RollOver(TraceInfo& info, const XStringA& next, std::chrono::system_clock::time_point now);
    // Closes the file of that name unless another trace still writes to it.
    void ReleaseFile(const XStringA& fileName);
    XStringA MakePath(const XStringA& fileName) const;
    // Removes old trace files beyond the retention limits, sparing the files traces write to.
    void PruneFolder(std::chrono::system_clock::time_point now);

    // Guards the failure state; taken after m_mutexTraces.
    std::mutex m_mutexFailure;
    bool m_bFailing = false;
    XStringA m_strPendingFailure;
    std::atomic<bool> m_bReportPending{false};
    // Held while the handler runs, so that replacing it waits for a call in progress; recursive, as the
    // handler may trace.
    std::recursive_mutex m_mutexHandler;
    std::function<void(const XStringA& message)> m_failureHandler;

    std::shared_mutex m_mutexLevels;
    // The level of each registered trace whose level is above 0.
    std::map<int, int> m_levels;

    std::mutex m_mutexQueue;
    std::vector<QueuedLine> m_queue;
    std::size_t m_nQueuedBytes = 0;

    std::mutex m_mutexTraces;
    std::map<int, TraceInfo> m_traces;
    // The open files by file name; a name no trace writes to any more is closed.
    std::map<XStringA, CTraceFile> m_files;
    // The log folder without a trailing "/" ("" is the root folder), valid while m_bFolderSet.
    bool m_bFolderSet = false;
    XStringA m_strFolder;
    std::atomic<Clock> m_clock{nullptr};
    CTraceRetention m_retention;
    // "(HH:MM:SS." of the second of the last time stamp, kept for the lines of the same second.
    std::chrono::system_clock::time_point m_tStampSecond;
    XStringA m_strStampSecond;
};
