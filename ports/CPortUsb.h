// The port of a printer attached by USB (port type 16): the printer's usblp node, opened for reading
// and writing, print data written to it and status bytes read from it. The port's presence watcher
// closes the node when the printer is unplugged (the port goes off-line) and opens it again when the
// printer comes back, on the same node or, for a name that picks the printer by what it is, on
// another one.
//
// Three threads use the port: the caller's (OpenPort, ClosePort, WritePort), the read thread
// (ReadPort) and the watcher's (ChangeConnectState). The open node is shared through shared_ptr: a
// read or write works on the handle it took, and a close or replacement cancels that handle, so the
// operation on it fails at once and no descriptor is closed under it.
//
// Lock order: the watcher's registration lock, then m_mutexReopen, then m_mutexHandle (a leaf).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "CDeviceFile.h"
#include "CPortInterface.h"
#include "CUsbObserver.h"
#include "CWakeEvent.h"

class CPortUsb : public CPortInterface
{
public:
    static constexpr int kReadWait = 2000;
    // A write may take this long per byte, plus the base time, before it is given up.
    static constexpr int kWriteTimePerByte = 50;
    static constexpr int kWriteTimeBase = 5000;
    static constexpr int kReleaseWait = 1000;

    CPortUsb();
    // Closes the node and stops the read thread and the watcher before the members go.
    ~CPortUsb() override;

    // The node the name resolves to (possibly none); false only for an empty name.
    bool CreateDeviceOption(int nPortType, const XStringA& strPortName) override;
    bool OpenPort() override;
    void ClosePort() override;
    // At most 4096 bytes, only while open and on-line.
    int ReadPort(unsigned char* pBuffer, int nLength) override;
    int WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep) override;

    // Opens the node (closing a handle still open first); false with a trace when it cannot be opened.
    bool OpenPortUSB();
    // One read that waits up to 2000 ms for bytes and ends early when the read thread is stopped.
    int ReadPortOverlapped(unsigned char* pBuffer);
    // One read that waits for bytes without a time limit (ends when the port closes or stops).
    int ReadPortNonOverlapped(unsigned char* pBuffer);
    // The watcher's report: on-line with the node open when present, off-line with it closed when not.
    // False when a printer that came back could not be opened. strPath, when given, is the node the
    // printer now has.
    bool ChangeConnectState(bool bPresent, const XStringA& strPath = XStringA());

    // The node in use (the resolved one, or where the printer moved to).
    XStringA GetDevicePath() const;
    // Tests shorten the write time limit.
    void SetWriteTimeLimit(int nPerByte, int nBase);

protected:
    void WakeDeviceWaits() override;

private:
    static bool OnPresence(bool bPresent, const XStringA& strPath, void* pContext);
    std::shared_ptr<CDeviceFile> GetHandle();
    // A new handle counted in m_nLiveHandles until its last owner lets it go.
    std::shared_ptr<CDeviceFile> MakeHandle();
    // Waits until every earlier handle is closed; false when one is still held after kReleaseWait.
    bool WaitHandlesReleased();
    // One write on the current handle, which is let go again before this returns.
    int WriteOnce(const unsigned char* pBytes, int nLength, int nMilliseconds);
    // Cancels the handle's running reads and writes and lets it go; true when there was one.
    bool CloseHandle();
    // A write that found its handle gone or refused: one close and reopen, on-line or off-line after.
    void ReopenAfterWriteFailure(int nError);

    int m_nWriteTimePerByte = kWriteTimePerByte;
    int m_nWriteTimeBase = kWriteTimeBase;

    // Ends the read wait when the read thread is told to stop.
    CWakeEvent m_wakeStop;

    // Serialises the close-and-open of the node between the writer and the watcher.
    std::mutex m_mutexReopen;

    // Guards the handle, the node path and the count of handles not yet closed; m_condReleased is
    // notified when one closes.
    mutable std::mutex m_mutexHandle;
    std::condition_variable m_condReleased;
    std::shared_ptr<CDeviceFile> m_hPort;
    int m_nLiveHandles = 0;
    XStringA m_strDevicePath;

    // Last, so that it goes first: its thread calls into the port.
    CUsbObserver m_observer;
};
