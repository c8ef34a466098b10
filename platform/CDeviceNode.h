// One character device node (a serial line, a parallel port) opened for exclusive, non-blocking use,
// with thin wrappers over the calls the serial and parallel ports make; each retries EINTR and reports
// a failure as a negative errno value. A port shares the node between its read thread and its writer
// through shared_ptr: Read, Write and the waits are safe from two threads at once, and the descriptor
// is closed by the destructor, when the last owner lets go, so no waiter ever sees it reused.
#pragma once

#include "XStringA.h"

enum class DeviceWait {
    kReady,    // the asked-for condition (or an error the next call will report) holds
    kTimeout,  // the time passed without it
    kWoken,    // the wake descriptor was signalled
    kFailed,   // poll itself failed
};

class CDeviceNode
{
public:
    CDeviceNode() = default;
    virtual ~CDeviceNode();
    CDeviceNode(const CDeviceNode&) = delete;
    CDeviceNode& operator=(const CDeviceNode&) = delete;

    // Opens the node for reading and writing, without becoming its controlling terminal, and takes an
    // exclusive lock on it: 0, or -errno. A path that is not a character device (a regular file, a
    // folder) gives -ENODEV; a device another program has locked gives -EBUSY.
    int Open(const XStringA& strPath);
    bool IsOpen() const { return m_fd >= 0; }

    // Bytes read (at most nLength), 0 when nothing is waiting, or -errno; a hang-up gives -EIO.
    int Read(void* pBuffer, int nLength) const;
    // Writes as much of the bytes as the device takes within nTimeoutMs, waiting for room as needed;
    // ends early when wakeFd (when >= 0) becomes readable. The bytes written when any were; else
    // -ETIMEDOUT, -ECANCELED (woken) or -errno.
    int Write(const void* pBytes, int nLength, int nTimeoutMs, int wakeFd) const;
    // Up to nMilliseconds (or until wakeFd becomes readable) for bytes to read.
    DeviceWait WaitReadable(int nMilliseconds, int wakeFd) const;
    // True when the device would take a byte now.
    bool IsWritable() const;
    // Bytes waiting in the input buffer, or -errno.
    int InputWaiting() const;

    // The system's text for an error number (positive or negative).
    static XStringA ErrorText(int nError);
    // "<kind> : <text>" of an error from Open, its kind from the port failure table, for example
    // "busy : Device or resource busy".
    static XStringA DescribeOpenFailure(int nError);

protected:
    int GetFd() const { return m_fd; }

private:
    DeviceWait Wait(short nEvents, int nMilliseconds, int wakeFd) const;
    void Close();

    int m_fd = -1;
};
