// One trace file kept open for appending between writes, with the lines queued for it since its last
// write, so a group of whole lines costs one write rather than an open, a write and a close each.
// Whether the path still names the file is judged by its size: this object counts what it wrote, so a
// file that was removed, renamed away, replaced or written by someone else shows up as a different size
// (or none) and the caller opens the path again. The caller asks at most once per kCheckInterval, since
// asking costs a system call as dear as the write itself.
// One thread at a time (the trace registry holds its lock around every call).
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "XStringA.h"

class CTraceFile
{
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::chrono::seconds kCheckInterval{1};

    CTraceFile() = default;
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;
    ~CTraceFile() { Close(); }

    // Opens the path for appending, creating the file; closes what was open before. False when the
    // file cannot be opened (then nothing is open, and TakeError says why).
    bool Open(const XStringA& path);
    // Writes what is queued, then closes.
    void Close();
    bool IsOpen() const { return m_file.is_open(); }
    // True when a file is open and, if the path was last looked at kCheckInterval or more before now,
    // the path still names a file of the size this object expects.
    bool IsStillAtPath(TimePoint now);
    // Adds whole lines to what the next Flush writes.
    void Queue(const void* bytes, int length);
    // Writes what is queued with one unbuffered write; a failed write closes the file (dropping what
    // was queued, TakeError says why), so the next line opens it again.
    void Flush();
    // Writes what is queued and then the bytes, each with one write.
    void Append(const void* bytes, int length);
    // The file's size as this object knows it, counting what is queued.
    std::uintmax_t GetSize() const { return m_nSize + m_strQueued.size(); }
    bool HasQueued() const { return !m_strQueued.empty(); }
    // Why the last open or write failed ("<path>: No space left on device"), then forgotten; empty
    // when none failed since the last call.
    XStringA TakeError();

private:
    void WriteOut(const char* bytes, std::size_t length);
    void NoteError(const XStringA& path, int error);

    std::ofstream m_file;
    XStringA m_strPath;
    // What this object has written to the file, added to the size it had when opened.
    std::uintmax_t m_nSize = 0;
    std::string m_strQueued;
    TimePoint m_tChecked = TimePoint::min();
    XStringA m_strError;
};
