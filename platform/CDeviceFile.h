// One open device node (a USB printer's node) with reads and writes that wait on the descriptor, up
// to a time limit, and end early when the handle is cancelled or a caller's wake descriptor fires.
// A port shares the handle between its read thread, its writer and its presence watcher through
// shared_ptr: Cancel makes every running and later wait fail at once, and the descriptor is closed by
// the destructor, when the last owner lets go, so no thread ever reads or writes a descriptor number
// that was closed and handed out again. Every call is safe from any thread.
#pragma once

#include <atomic>

#include "CWakeEvent.h"
#include "XStringA.h"

class CDeviceFile
{
public:
    CDeviceFile() = default;
    ~CDeviceFile();
    CDeviceFile(const CDeviceFile&) = delete;
    CDeviceFile& operator=(const CDeviceFile&) = delete;

    // Opens an existing node for reading and writing, non-blocking and never as a controlling
    // terminal: 0, or -errno.
    // REQUIRES: called once, before the handle is shared.
    int Open(const XStringA& strPath);
    // Bytes read (> 0); 0 when nothing came within nMilliseconds (< 0: no limit) or wakeFd (when >= 0)
    // fired; -ECANCELED once cancelled; else -errno (-ENODEV for a device that went away).
    int Read(void* pBuffer, int nLength, int nMilliseconds, int wakeFd) const;
    // Bytes written (> 0) once the device takes some; -ETIMEDOUT when it took nothing within
    // nMilliseconds (< 0: no limit); -EINTR when wakeFd fired; -ECANCELED once cancelled; else -errno.
    int Write(const void* pBytes, int nLength, int nMilliseconds, int wakeFd) const;
    // Ends the running waits and fails every later read and write; the descriptor stays until the
    // last owner lets go.
    void Cancel();
    bool IsCancelled() const { return m_bCancelled; }
    bool IsOpen() const { return m_fd >= 0; }

    // Whether the node can be opened for reading and writing now: 0, or -errno. Opens and closes it.
    // A node that refuses a second opener (-EBUSY) while this process holds it open counts as
    // openable: usblp admits one opener at a time, and that one may be this program's own port.
    static int CheckOpen(const XStringA& strPath);
    // Two paths name the same file (the same node, also through links).
    static bool IsSameFile(const XStringA& strFirst, const XStringA& strSecond);
    // The system's text for an error number (positive or negative).
    static XStringA ErrorText(int nError);

private:
    enum class Wait { kReady, kTimeout, kWoken, kCancelled, kFailed };
    Wait WaitFor(short events, int nMilliseconds, int wakeFd, int* pnError) const;

    int m_fd = -1;
    // The device number of the open node, listed process-wide while it is open.
    unsigned long long m_nDevice = 0;
    std::atomic<bool> m_bCancelled{false};
    CWakeEvent m_cancelEvent;
};
