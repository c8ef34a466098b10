// The process-wide trace log: text traces keyed by an integer (the main trace, a port id for each
// port, the negated port id for a port's binary dump), levels, and fatal files. Safe from any thread.
#pragma once

#include <functional>

#include "XStringA.h"

// Port ids count up from 100 for as long as the program runs, so the main trace and the binary dumps
// keep to keys no port id can reach: closing a port's trace must never close another one.
inline constexpr int kMainTraceKey = -1;
inline constexpr int BinaryTraceKey(int portId)
{
    return -portId;
}
// The most bytes of a client's body (or of one part of it) that a trace line carries.
inline constexpr int kMaxTracedBody = 4096;
// The most bytes of any one trace message: a longer one (a command line carrying a client's 60 MB text,
// say) is cut as TraceExcerpt cuts a body.
inline constexpr int kMaxTracedLine = 64 * 1024;

// Raises the level by one when honourTraceFile is set and "trace.txt" is in the program folder (at most
// 2); a resulting level of 0 opens nothing. Otherwise registers the trace.
void OpenTrace(int level, int key, const XStringA& baseName, const XStringA& folder, bool honourTraceFile);
// Keeps an existing trace as it is; the first registration sets the log folder.
void RegisterTrace(int key, int level, const XStringA& baseName, const XStringA& folder);
void CloseTrace(int key);
void CloseBinaryTrace(int portId);
// True when the key is registered with a level of at least minLevel: the check made before formatting.
bool IsTraceEnabled(int key, int minLevel);
// Writes one already formatted line to the key's trace when its level is at least minLevel, cut after
// kMaxTracedLine bytes.
void WriteTraceLine(int key, int minLevel, const char* operation, int line, bool isError,
                    const XStringA& message);
// Writes every line queued so far (by a thread in a CTraceBatch, or left to a thread busy writing)
// before it returns, waiting for that writer when needed.
void FlushTrace();
void WriteFatalLine(const char* operation, int line, const XStringA& message);
// Appends raw bytes to the binary trace of the port; null bytes or length <= 0 write nothing.
void TraceBinary(int portId, const void* bytes, int length);
// A body as a trace line carries it: whole up to limit bytes, else its first part, cut where a
// UTF-8 character starts, followed by "… N bytes more". A client can then not grow the trace by the size
// of whatever it sends.
XStringA TraceExcerpt(const XStringA& body, int limit = kMaxTracedBody);
// The log folder in use: empty until a trace is registered or a fatal line is written, and again once
// the last trace is closed.
XStringA GetTraceFolder();
// Who is told when the trace cannot be written (a full disk, say): called once when writes that worked
// start to fail, and again only after a write has worked since, from whichever thread traced, with no
// lock of the trace held. Empty tells nobody; replacing waits for a call in progress.
void SetTraceFailureHandler(std::function<void(const XStringA& message)> handler);
// Trace files last written more than maxAgeDays ago, and the oldest while the trace files together
// exceed maxSizeMB, are removed when the trace starts and at every roll-over (0: no such limit).
void SetTraceRetention(int maxAgeDays, int maxSizeMB);

template <class... Args>
void TraceAt(int key, int minLevel, bool isError, const char* operation, int line, const char* format,
             const Args&... args)
{
    if (!IsTraceEnabled(key, minLevel)) return;
    XStringA message;
    message.Format(format, args...);
    WriteTraceLine(key, minLevel, operation, line, isError, message);
}

template <class... Args>
void TraceFatalAt(const char* operation, int line, const char* format, const Args&... args)
{
    XStringA message;
    message.Format(format, args...);
    WriteFatalLine(operation, line, message);
}

// One macro per trace kind; each passes the operation name ("CPortListMng::Create") and the line.
#define TRACE(operation, ...) TraceAt(kMainTraceKey, 1, false, operation, __LINE__, __VA_ARGS__)
#define TRACE_ERROR(operation, ...) TraceAt(kMainTraceKey, 1, true, operation, __LINE__, __VA_ARGS__)
#define TRACE_DEVICE(key, operation, ...) TraceAt(key, 1, false, operation, __LINE__, __VA_ARGS__)
#define TRACE_DEVICE_VERBOSE(key, operation, ...) TraceAt(key, 2, false, operation, __LINE__, __VA_ARGS__)
#define TRACE_DEVICE_ERROR(key, operation, ...) TraceAt(key, 1, true, operation, __LINE__, __VA_ARGS__)
#define TRACE_FATAL(operation, ...) TraceFatalAt(operation, __LINE__, __VA_ARGS__)
