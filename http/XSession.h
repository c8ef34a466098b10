// One accepted TCP connection of the server. The manage thread of its manager reads it and sends
// what could not be sent at once; any thread may send on it or close it. An answer too long for the
// socket's buffer is kept with the session and sent as the socket takes it, so no thread ever blocks
// on a slow reader. The layer above may pause its reading (the bytes then wait in the system) and ask
// the manage thread to come back to it (AskResume). The descriptor is released only with the session
// object itself, once no thread holds it, so a thread still waiting or sending on it never meets a
// reused descriptor number.
//
// Lock order: the manager's m_hLock may be held while m_mutexSend is taken, never the reverse; the
// manager is told of a close and of a resume with no lock of the session held, and what to watch for
// with m_mutexSend held (so that those calls come in the order of the changes), a call that takes no
// lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "CNetSocket.h"
#include "XSessionData.h"
#include "XStringA.h"

// How one read of a session ended.
enum class SessionRead {
    kDrained,     // nothing more waits, or the share of one wake-up was read
    kPeerClosed,  // the peer has closed its side
    kReset,       // the peer reset the connection; the session is closed
    kFailed,      // another receive error
};

class XSession
{
public:
    // Gets the session itself with its bytes, so that the receiver need not look it up again; no bytes
    // (nullptr, 0) when the session is resumed (AskResume).
    using ReceiveCallback = void (*)(void* context, XSession& session, const char* data, int length);

    // Bytes read from one session before its manager turns to the others.
    static constexpr int kMaxReadPerWake = 256 * 1024;

    XSession() = default;
    virtual ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Takes over an accepted connection with its handle and peer; marks it connected and active now.
    virtual bool Init(int fd, int nHandle, const XStringA& address, int nPort);
    // Manage thread: reads what waits and hands it to the receive callback.
    virtual SessionRead OnRead();
    // Manage thread: calls the receive callback without bytes, as AskResume asked.
    void Resume();

    // Reads what waits (at most kMaxReadPerWake bytes) onto the buffer: the bytes appended.
    int ReceiveSocket(std::string& buffer, SessionRead* pEnd);
    // Any thread: sends the bytes, keeping what the socket cannot take now for the manage thread to
    // send in order. The bytes accepted (all of them), or -1 when the connection is closed or failed.
    int Send(const void* pData, int nLength);
    // Manage thread: sends on from the kept bytes as far as the socket takes them; closes the
    // session when they are all sent and a close was asked for, or when sending fails.
    void SendPending();
    bool HasPendingOutput() const;
    // Any thread: closes now (with a shutdown first when graceful) and leaves the manager. Once only.
    void Close(bool bGraceful);
    // Any thread: closes once every kept byte has been sent, at once when none is kept.
    void CloseWhenSent(bool bGraceful);
    // Any thread: stops or restarts reading the connection; a paused session still learns of the peer's
    // close.
    void PauseReading(bool bPause);
    // Any thread: asks the manage thread to call Resume soon.
    void AskResume();
    // Any thread: when bytes wait to be sent, asks for Resume once they are all sent and returns true;
    // false when none wait.
    bool ResumeWhenSent();
    // Any thread: a request is over; the next begins now (bBegun: its bytes are at hand) or with the
    // next byte received. Counts as activity.
    void RestartRequestClock(bool bBegun);

    int GetHandle() const { return m_nHandle; }
    int GetFd() const { return m_socket.GetFd(); }
    const XStringA& GetAddress() const { return m_strAddress; }
    int GetPort() const { return m_nPort; }
    bool IsClosed() const { return m_bClosed.load(); }
    bool IsConnected() const { return m_bConnected.load(); }
    std::int64_t GetLastActive() const { return m_dwLastActive.load(); }
    // Tick count of the first byte received, 0 before it: when the request began.
    std::int64_t GetFirstReceived() const { return m_dwFirstReceived.load(); }
    // The socket's pending error number, cleared by reading it.
    int TakeSocketError() const { return m_socket.TakePendingError(); }

    // REQUIRES: called before the session is added to a manager.
    void SetReceiveCallback(ReceiveCallback pfnReceive, void* pContext);
    // What the manager that holds the session is told: onWatch(bRead, bWrite) whenever what its manage
    // thread waits for changes (bytes to read unless paused, room to send while bytes are kept), with
    // m_mutexSend held; onClosed with the handle when the session has closed itself, and onResume when
    // AskResume is called, with no lock of the session held.
    // REQUIRES: called before the session is shared with another thread.
    void SetOwnerCalls(std::function<void(bool bRead, bool bWrite)> onWatch,
                       std::function<void(int nHandle)> onClosed, std::function<void()> onResume);
    void SetData(std::unique_ptr<XSessionData> pData) { m_pData = std::move(pData); }
    XSessionData* GetData() const { return m_pData.get(); }

private:
    void Touch();
    void ClearPending();

    CNetSocket m_socket;
    std::atomic<int> m_hSocket{0};
    int m_nHandle = 0;
    XStringA m_strAddress;
    int m_nPort = 0;
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bClosed{false};
    std::atomic<std::int64_t> m_dwLastActive{0};
    std::atomic<std::int64_t> m_dwFirstReceived{0};

    ReceiveCallback m_pfnReceive = nullptr;
    void* m_pReceiveContext = nullptr;
    std::function<void(bool, bool)> m_onWatch;
    std::function<void(int)> m_onClosed;
    std::function<void()> m_onResume;
    std::unique_ptr<XSessionData> m_pData;

    // Guards the bytes waiting to be sent, the close asked for after them and the pause of reading.
    mutable std::mutex m_mutexSend;
    bool m_bReadPaused = false;
    std::string m_strPending;
    std::size_t m_nPendingSent = 0;
    bool m_bCloseWhenSent = false;
    bool m_bCloseGraceful = false;
    bool m_bResumeWhenSent = false;
};
