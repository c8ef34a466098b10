// One trace file kept open for appending between lines, so a line costs one write rather than an open,
// a write and a close. Whether the path still names the file is judged by its size: this object counts
// what it appended, so a file that was removed, renamed away, replaced or written by someone else shows
// up as a different size (or none) and the caller opens the path again. The caller asks at most once
// per kCheckInterval, since asking costs a system call as dear as the write itself.
// One thread at a time (the trace registry holds its lock around every call).
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>

#include "XStringA.h"

class CTraceFile
{
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::chrono::seconds kCheckInterval{1};

    CTraceFile() = default;
    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // Opens the path for appending, creating the file; closes what was open before. False when the
    // file cannot be opened (then nothing is open).
    bool Open(const XStringA& path);
    void Close();
    bool IsOpen() const { return m_file.is_open(); }
    // True when a file is open and, if the path was last looked at kCheckInterval or more before now,
    // the path still names a file of the size this object expects.
    bool IsStillAtPath(TimePoint now);
    // Appends the bytes with one unbuffered write; a failed write closes the file, so the next line
    // opens it again.
    void Append(const void* bytes, int length);
    // The file's size as this object knows it.
    std::uintmax_t GetSize() const { return m_nSize; }

private:
    std::ofstream m_file;
    XStringA m_strPath;
    std::uintmax_t m_nSize = 0;
    TimePoint m_tChecked = TimePoint::min();
};
