// The process-wide table of open traces behind the functions of Trace.h: each key's level, file base
// name and current file, the log folder, and the appending of lines with roll-over by size and age.
// Safe from any thread; used only by Trace.cpp and tests.
//
// One lock (m_mutexTraces) guards the table and is held for the lookup and for the whole file write, so
// a trace that is being closed is never written afterwards, lines of one trace land in call order, and
// the roll-over decision and the write that follows it cannot be split by another writer. A file stays
// open for appending between messages; its path is checked before a write at most once a second, and a
// file that was removed, moved away or replaced is opened again by name (lines of that second still go
// to the old file), so files may be read, moved or deleted while the program runs. Traces whose file names
// meet (the same base name in the same minute) share one open file.
//
// A file's age is measured from the time this process first wrote to it under its current name, or
// re-created it after it had been removed: the standard library gives no birth time of a file, and a file
// name carries the minute it was made, so the difference is at most that minute.
#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include "CTraceFile.h"
#include "CTraceRetention.h"
#include "XStringA.h"

// One open trace.
struct TraceInfo
{
    int nLevel = 0;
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
    // Appends one time-stamped line when the key's level is at least minLevel.
    void WriteText(int key, int minLevel, const char* operation, int line, bool isError,
                   const XStringA& message);
    // Appends raw bytes to the key's ".bin" file when the key is registered.
    void WriteBinary(int key, const void* bytes, int length);
    // Appends one error line to the fatal file of the current minute, whether or not a trace is open.
    void WriteFatal(const char* operation, int line, const XStringA& message);
    XStringA GetFolder();

    // Replaces the wall clock that time-stamps lines and names files; null restores the system clock.
    void SetClock(Clock clock);
    // The age and total size past which old trace files are removed (0: no limit); in force from the
    // next start of the trace or roll-over.
    void SetRetention(int maxAgeDays, int maxSizeMB);

private:
    CTraceRegistry() = default;

    // REQUIRES: m_mutexTraces held by the caller, for all of these.
    std::chrono::system_clock::time_point Now() const;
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

    std::mutex m_mutexTraces;
    std::map<int, TraceInfo> m_traces;
    // The open files by file name; a name no trace writes to any more is closed.
    std::map<XStringA, CTraceFile> m_files;
    // The log folder without a trailing "/" ("" is the root folder), valid while m_bFolderSet.
    bool m_bFolderSet = false;
    XStringA m_strFolder;
    Clock m_clock = nullptr;
    CTraceRetention m_retention;
};
