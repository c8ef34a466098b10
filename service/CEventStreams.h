// The server-sent event streams of web pages that watch the printers: each is a connection whose
// answer never ends, to which every change of a printer's state ("printer" events) and every job's
// start and end ("job" events) are written as they happen, and a comment line every kHeartbeatMs, so
// that proxies and the server's own idle rule keep it open. While at least one stream is open, its
// thread asks every idle printer for its status at the poll interval, so a page learns of paper put
// back without printing; with none open it sleeps and asks nothing.
//
// Threads: Open on the HTTP manage thread, Close on the thread that removed the connection, the sink
// calls on the printers' threads; Start and Stop on the server owner's. Lock order: m_mutexStreams
// before the HTTP server's own locks (events are written under it, so every stream gets them in one
// order); m_mutexWake is taken alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "IPrinterStateSink.h"
#include "XStringA.h"

class CDeviceManager;
class XServer;

class CEventStreams : public IPrinterStateSink
{
public:
    // Streams open at once; one more is answered 503.
    static constexpr int kMaxStreams = 32;
    static constexpr std::int64_t kHeartbeatMs = 15000;
    static constexpr int kDefaultPollSeconds = 5;

    // REQUIRES: both outlive the streams object.
    CEventStreams(XServer& server, CDeviceManager& deviceManager);
    ~CEventStreams() override;
    CEventStreams(const CEventStreams&) = delete;
    CEventStreams& operator=(const CEventStreams&) = delete;

    // Seconds between two status polls while a stream is open (at least 1). Any thread.
    void SetPollSeconds(int seconds);
    // Starts the thread; Stop ends it and forgets every stream (their connections close with the server).
    void Start();
    void Stop();

    // Makes the connection of the handle a stream: writes the answer's head (with headers) and one
    // "printer" event for each printer as it is now. False when kMaxStreams are open already.
    bool Open(int handle, const XStringA& head);
    // The connection has gone; nothing when it was no stream.
    void Close(int handle);
    int GetStreamCount() const;

    void PrinterStateChanged(const XStringA& printer, const XStringA& state,
                             const XStringA& lastStatus) override;
    void JobProgressed(const XStringA& printer, const XStringA& responseId, const XStringA& state,
                       int printed, int total) override;

private:
    // "event: NAME\ndata: DATA\n\n".
    static XStringA FormatEvent(const char* name, const XStringA& data);
    static XStringA FormatPrinter(const XStringA& printer, const XStringA& state, const XStringA& lastStatus);
    // REQUIRES: m_mutexStreams held. Writes the text to every stream; one that fails is dropped.
    void SendToAll(const XStringA& text);
    void ThreadLoop();

    XServer& m_server;
    CDeviceManager& m_deviceManager;

    // Guards the open streams and the state last told of each printer.
    mutable std::mutex m_mutexStreams;
    std::set<int> m_setStreams;
    std::map<XStringA, XStringA> m_mapLastPrinterEvent;

    // Guards the thread's wake-up: a first stream, a stop, a new interval.
    std::mutex m_mutexWake;
    std::condition_variable m_condWake;
    bool m_bStop = false;
    bool m_bListening = false;
    int m_nPollSeconds = kDefaultPollSeconds;
    std::thread m_thread;
};
