/*
 * Keeps a set of open event streams and sends them printer and job events as server-sent event
 * text. Events come in through PrinterStateChanged and JobProgressed, while a thread of its own
 * polls the idle printers and sends heartbeats as long as a stream is listening. m_mutexStreams
 * guards the streams and the last event of each printer; m_mutexWake guards what the thread waits
 * on. Where both are held, m_mutexStreams is taken first.
 */
#include "CEventStreams.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "CDeviceManager.h"
#include "JsonText.h"
#include "Trace.h"
#include "XServer.h"

namespace {

// The comment line that keeps a quiet stream open; EventSource ignores it.
constexpr const char* kHeartbeat = ": keep-alive\n\n";

}  // namespace

CEventStreams::CEventStreams(XServer& server, CDeviceManager& deviceManager)
    : m_server(server), m_deviceManager(deviceManager)
{}

CEventStreams::~CEventStreams()
{
    Stop();
}

void CEventStreams::SetPollSeconds(int seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        // With 0 the timed wait in ThreadLoop would end at once and the printers would be polled
        // without a pause. A wait already running keeps its old wake time; the new interval counts
        // from the next round.
        m_nPollSeconds = std::max(seconds, 1);
    }
    m_condWake.notify_all();
}

void CEventStreams::Start()
{
    std::lock_guard<std::mutex> lock(m_mutexWake);
    // A second call leaves the running thread alone. After Stop the thread is joined and no longer
    // joinable, so it can be started again.
    if (m_thread.joinable()) return;
    m_bStop = false;
    m_thread = std::thread([this] { ThreadLoop(); });
}

void CEventStreams::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexWake);
        m_bStop = true;
    }
    m_condWake.notify_all();
    // Joined with neither mutex held: the thread needs m_mutexWake to see m_bStop and
    // m_mutexStreams to send a heartbeat. A poll in progress is waited for.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutexStreams);
    m_setStreams.clear();
    std::lock_guard<std::mutex> wakeLock(m_mutexWake);
    m_bListening = false;
}

// False means only that kMaxStreams is reached. A handle whose first send fails is not added, yet
// the answer is true.
bool CEventStreams::Open(int handle, const XStringA& head)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexStreams);
        if (static_cast<int>(m_setStreams.size()) >= kMaxStreams) return false;
        // Copying the known states, sending them and adding the handle happen under one lock, so
        // no event can reach the stream before its head or slip in between unseen.
        XStringA text = head;
        // What is known of each printer now; the first poll, which the first stream starts at once,
        // brings the rest.
        for (const auto& entry : m_mapLastPrinterEvent) text += entry.second;
        if (m_server.Send(handle, text.GetBuffer(), text.GetLength()) <= 0) return true;
        m_setStreams.insert(handle);
        TRACE("CEventStreams::Open", "handle : %d, event stream %d open", handle,
              static_cast<int>(m_setStreams.size()));
        std::lock_guard<std::mutex> wakeLock(m_mutexWake);
        m_bListening = true;
    }
    m_condWake.notify_all();
    return true;
}

void CEventStreams::Close(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutexStreams);
    // A handle that is no stream, or that SendToAll has already dropped, changes nothing.
    if (m_setStreams.erase(handle) == 0) return;
    TRACE("CEventStreams::Close", "handle : %d, event stream closed, %d open", handle,
          static_cast<int>(m_setStreams.size()));
    std::lock_guard<std::mutex> wakeLock(m_mutexWake);
    // The thread sees it at its next wake-up and then sleeps without a timer.
    m_bListening = !m_setStreams.empty();
}

int CEventStreams::GetStreamCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexStreams);
    return static_cast<int>(m_setStreams.size());
}

void CEventStreams::PrinterStateChanged(const XStringA& printer, const XStringA& state,
                                        const XStringA& lastStatus)
{
    const XStringA text = FormatPrinter(printer, state, lastStatus);
    std::lock_guard<std::mutex> lock(m_mutexStreams);
    // A printer's first report finds an empty entry and so is sent. The text is stored even when
    // nobody listens, because Open hands it to later streams.
    XStringA& last = m_mapLastPrinterEvent[printer];
    if (last == text) return;
    last = text;
    SendToAll(text);
}

void CEventStreams::JobProgressed(const XStringA& printer, const XStringA& responseId, const XStringA& state,
                                  int printed, int total)
{
    XStringA data;
    data.Format("{\"printer\":%@,\"ResponseID\":%@,\"state\":%@,\"printed\":%d,\"total\":%d}",
                JsonQuote(printer), JsonQuote(responseId), JsonQuote(state), printed, total);
    const XStringA text = FormatEvent("job", data);
    // Unlike a printer's state, job progress is not stored: a stream opened later does not get it.
    std::lock_guard<std::mutex> lock(m_mutexStreams);
    SendToAll(text);
}

XStringA CEventStreams::FormatEvent(const char* name, const XStringA& data)
{
    // JSON as JsonQuote writes it holds no line end, so the data is one "data:" line.
    XStringA text;
    text.Format("event: %s\ndata: %@\n\n", name, data);
    return text;
}

XStringA CEventStreams::FormatPrinter(const XStringA& printer, const XStringA& state,
                                      const XStringA& lastStatus)
{
    XStringA data;
    data.Format("{\"printer\":%@,\"state\":%@,\"lastStatus\":%@}", JsonQuote(printer), JsonQuote(state),
                JsonQuote(lastStatus));
    return FormatEvent("printer", data);
}

// REQUIRES: m_mutexStreams held. Failed handles are collected first, since erasing one inside the
// loop would invalidate the iterator in use.
void CEventStreams::SendToAll(const XStringA& text)
{
    std::vector<int> gone;
    for (const int handle : m_setStreams) {
        if (m_server.Send(handle, text.GetBuffer(), text.GetLength()) <= 0) gone.push_back(handle);
    }
    for (const int handle : gone) m_setStreams.erase(handle);
}

void CEventStreams::ThreadLoop()
{
    using Clock = std::chrono::steady_clock;
    auto nextHeartbeat = Clock::now() + std::chrono::milliseconds(kHeartbeatMs);
    std::unique_lock<std::mutex> lock(m_mutexWake);
    while (true) {
        // No stream: nothing is polled, and the thread waits without a timer.
        m_condWake.wait(lock, [this] { return m_bStop || m_bListening; });
        if (m_bStop) break;
        const auto interval = std::chrono::seconds(m_nPollSeconds);
        // Released for the poll, which may take long, and for the heartbeat: taking m_mutexStreams
        // while holding m_mutexWake would reverse the order Open and Close use and could deadlock.
        lock.unlock();
        m_deviceManager.PollIdlePrinters();
        if (Clock::now() >= nextHeartbeat) {
            nextHeartbeat = Clock::now() + std::chrono::milliseconds(kHeartbeatMs);
            const XStringA heartbeat(kHeartbeat);
            std::lock_guard<std::mutex> streamsLock(m_mutexStreams);
            SendToAll(heartbeat);
        }
        lock.lock();
        // Whichever comes first ends the wait: with an interval of 5 s and a heartbeat due in 2 s,
        // the thread wakes after 2 s and polls then as well.
        const auto wakeAt = std::min(Clock::now() + interval, nextHeartbeat);
        m_condWake.wait_until(lock, wakeAt, [this] { return m_bStop || !m_bListening; });
    }
}
