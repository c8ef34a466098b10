// The trace functions every part of the program calls; the table behind them is CTraceRegistry.
#include "Trace.h"

#include "CTraceRegistry.h"
#include "ProgramLocation.h"

void OpenTrace(int level, int key, const XStringA& baseName, const XStringA& folder, bool honourTraceFile)
{
    // "trace.txt" in the program folder asks for one level more: normal traces become verbose and
    // traces that were off come on.
    if (honourTraceFile && level < 2 && FileExists("trace.txt", true)) ++level;
    if (level <= 0) return;
    RegisterTrace(key, level, baseName, folder);
}

void RegisterTrace(int key, int level, const XStringA& baseName, const XStringA& folder)
{
    CTraceRegistry::Instance().Register(key, level, baseName, folder);
}

void CloseTrace(int key)
{
    CTraceRegistry::Instance().Close(key);
}

void CloseBinaryTrace(int portId)
{
    CloseTrace(BinaryTraceKey(portId));
}

bool IsTraceEnabled(int key, int minLevel)
{
    return CTraceRegistry::Instance().IsEnabled(key, minLevel);
}

void WriteTraceLine(int key, int minLevel, const char* operation, int line, bool isError,
                    const XStringA& message)
{
    if (message.GetLength() > kMaxTracedLine) {
        CTraceRegistry::Instance().WriteText(key, minLevel, operation, line, isError,
                                             TraceExcerpt(message, kMaxTracedLine));
        return;
    }
    CTraceRegistry::Instance().WriteText(key, minLevel, operation, line, isError, message);
}

void WriteFatalLine(const char* operation, int line, const XStringA& message)
{
    CTraceRegistry::Instance().WriteFatal(operation, line, message);
}

void TraceBinary(int portId, const void* bytes, int length)
{
    CTraceRegistry::Instance().WriteBinary(BinaryTraceKey(portId), bytes, length);
}

void SetTraceFailureHandler(std::function<void(const XStringA& message)> handler)
{
    CTraceRegistry::Instance().SetFailureHandler(std::move(handler));
}

void FlushTrace()
{
    CTraceRegistry::Instance().Flush();
}

XStringA GetTraceFolder()
{
    return CTraceRegistry::Instance().GetFolder();
}

XStringA TraceExcerpt(const XStringA& body, int limit)
{
    const int length = body.GetLength();
    if (length <= limit) return body;
    // A UTF-8 character is at most four bytes: stepping back over at most three continuation bytes
    // finds its start.
    int cut = limit;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(body.GetBuffer()[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    XStringA excerpt = body.Left(cut);
    excerpt.AppendFormat("… %d bytes more", length - cut);
    return excerpt;
}

void SetTraceRetention(int maxAgeDays, int maxSizeMB)
{
    CTraceRegistry::Instance().SetRetention(maxAgeDays, maxSizeMB);
}
