// The HTTP load tool: keeps a number of connections busy against one server on 127.0.0.1 and prints
// the answers per second, the latency from sending a request (from connecting, for a new connection)
// to its answer's end (p50, p99) and the count of each status. By default each connection carries one
// request ("Connection: close") and its answer is read up to the server's close; with --keep-alive each
// connection sends its requests one after another, reading each answer by its Content-Length, and
// connects again only when the server closes. A connection closed without a status line (a server at
// its connection limit refuses that way) is counted apart and left out of the rate and the latencies.
// A second mode posts one large body at a time and measures how long after its last byte the answer
// begins.
//
//   http_load [--port N] [--threads T] [--connections C] [--seconds S] [--path P] [--body-file F]
//             [--keep-alive 1]
//   http_load --port N --post-bytes B [--repeat R] [--path P]
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CNetSocket.h"
#include "CSocketPoller.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int nPort = 18080;
    int nThreads = 2;
    // Per thread: what one poll set of the tool keeps.
    static constexpr int kMaxConnections = 64;
    int nConnections = 50;
    int nSeconds = 20;
    std::string path = "/OstraServer/bench";
    std::string body;  // --body-file: the load POSTs it instead of a GET
    long nPostBytes = 0;
    int nRepeat = 20;
    bool bKeepAlive = false;
};

// What one worker thread counted.
struct Tally
{
    std::vector<double> latencies;  // milliseconds, of answers with a status line
    std::map<int, long> statuses;
    long nUnanswered = 0;  // closed without a status line
    long nErrors = 0;
};

std::string MakeRequest(const Options& options)
{
    // "Connection: close" makes the server close after its answer: one request per connection.
    const std::string connection = options.bKeepAlive ? "" : "Connection: close\r\n";
    if (options.body.empty())
        return "GET " + options.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + connection + "\r\n";
    return "POST " + options.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + connection +
           "Content-Length: " + std::to_string(options.body.size()) + "\r\n\r\n" + options.body;
}

// The length of the whole answer at the start of text (headers and the body its Content-Length
// announces), or 0 while its headers are not all there.
std::size_t AnswerLength(const std::string& text)
{
    const std::size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    std::size_t length = 0;
    const std::size_t at = text.find("\r\nContent-Length: ");
    if (at != std::string::npos && at < end) length = std::strtoul(text.c_str() + at + 18, nullptr, 10);
    return end + 4 + length;
}

int StatusOf(const std::string& head)
{
    if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return 0;
    return std::atoi(head.c_str() + 9);
}

// One connection of a worker: connect, send, read to the close (or, kept, to the answer's end), again.
struct Slot
{
    std::unique_ptr<CNetSocket> socket;
    bool bSent = false;
    std::string head;
    // Kept connections: the bytes of the answer being read.
    std::string answer;
    Clock::time_point start;
};

void Count(Tally& tally, const Slot& slot, const std::string& head)
{
    const int status = StatusOf(head);
    if (status == 0) {
        ++tally.nUnanswered;
        return;
    }
    tally.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - slot.start).count());
    ++tally.statuses[status];
}

// Reads a kept connection: counts each whole answer and readies the slot for its next request. False
// when the connection has ended (closed or failed; *pbFailed for a failure).
bool ReadKept(Slot& slot, Tally& tally, char* buffer, int nSize, bool* pbFailed)
{
    for (;;) {
        const int received = slot.socket->Receive(buffer, nSize);
        if (received == -EAGAIN) return true;
        if (received <= 0) {
            *pbFailed = received < 0;
            // A close in the middle of an answer leaves it unanswered; one between answers is the
            // server's to make.
            if (slot.bSent) Count(tally, slot, slot.answer);
            return false;
        }
        slot.answer.append(buffer, static_cast<std::size_t>(received));
        const std::size_t length = AnswerLength(slot.answer);
        if (length == 0 || slot.answer.size() < length) continue;
        Count(tally, slot, slot.answer);
        slot.answer.erase(0, length);
        slot.bSent = false;
        slot.start = Clock::now();
    }
}

bool StartSlot(Slot& slot, int nPort)
{
    slot.socket = std::make_unique<CNetSocket>();
    slot.bSent = false;
    slot.head.clear();
    slot.answer.clear();
    slot.start = Clock::now();
    if (slot.socket->Create() != 0) return false;
    const int result = slot.socket->StartConnect("127.0.0.1", nPort);
    return result == 0 || result == -EINPROGRESS;
}

void RunWorker(const Options& options, const std::atomic<bool>& bStop, Tally& tally)
{
    const std::string request = MakeRequest(options);
    std::vector<Slot> slots(static_cast<std::size_t>(options.nConnections));
    for (Slot& slot : slots) {
        if (!StartSlot(slot, options.nPort)) ++tally.nErrors;
    }
    CSocketPoller poller;
    char buffer[16384];
    while (!bStop.load(std::memory_order_relaxed)) {
        poller.Clear();
        for (Slot& slot : slots) poller.Add(slot.socket->GetFd(), !slot.bSent);
        if (poller.Wait(100) < 0) break;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            const SocketReady ready = poller.Result(static_cast<int>(i));
            bool bDone = false;
            bool bFailed = false;
            if (!slot.bSent && (ready.bWritable || ready.bError)) {
                if (slot.socket->TakePendingError() != 0 ||
                    slot.socket->Send(request.data(), static_cast<int>(request.size())) !=
                        static_cast<int>(request.size())) {
                    bFailed = true;
                } else {
                    slot.bSent = true;
                }
            } else if (options.bKeepAlive && (ready.bReadable || ready.bPeerClosed || ready.bError)) {
                bDone = !ReadKept(slot, tally, buffer, sizeof(buffer), &bFailed);
            } else if (slot.bSent && (ready.bReadable || ready.bPeerClosed || ready.bError)) {
                for (;;) {
                    const int received = slot.socket->Receive(buffer, sizeof(buffer));
                    if (received > 0) {
                        if (slot.head.size() < 16)
                            slot.head.append(buffer,
                                             std::min<std::size_t>(static_cast<std::size_t>(received), 16));
                        continue;
                    }
                    if (received == 0) bDone = true;
                    if (received < 0 && received != -EAGAIN) bFailed = true;
                    break;
                }
            }
            if (bDone && !options.bKeepAlive) Count(tally, slot, slot.head);
            if (bFailed) ++tally.nErrors;
            if ((bDone || bFailed) && !StartSlot(slot, options.nPort)) ++tally.nErrors;
        }
    }
}

double Percentile(std::vector<double>& values, double fraction)
{
    if (values.empty()) return 0;
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

int RunLoad(const Options& options)
{
    std::atomic<bool> bStop{false};
    std::vector<Tally> tallies(static_cast<std::size_t>(options.nThreads));
    std::vector<std::thread> workers;
    const Clock::time_point start = Clock::now();
    for (Tally& tally : tallies) workers.emplace_back([&] { RunWorker(options, bStop, tally); });
    std::this_thread::sleep_for(std::chrono::seconds(options.nSeconds));
    bStop = true;
    for (std::thread& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    Tally total;
    for (Tally& tally : tallies) {
        total.latencies.insert(total.latencies.end(), tally.latencies.begin(), tally.latencies.end());
        for (const auto& [status, count] : tally.statuses) total.statuses[status] += count;
        total.nErrors += tally.nErrors;
        total.nUnanswered += tally.nUnanswered;
    }
    const double p50 = Percentile(total.latencies, 0.50);
    const double p99 = Percentile(total.latencies, 0.99);
    std::printf(
        "answers %zu seconds %.1f requests/s %.0f p50_ms %.3f p99_ms %.3f unanswered %ld errors %ld\n",
        total.latencies.size(), seconds, static_cast<double>(total.latencies.size()) / seconds, p50, p99,
        total.nUnanswered, total.nErrors);
    const double p90 = Percentile(total.latencies, 0.90);
    const double p999 = Percentile(total.latencies, 0.999);
    const double pMax = Percentile(total.latencies, 1.0);
    std::printf("latency_ms p90 %.3f p99.9 %.3f max %.3f\n", p90, p999, pMax);
    for (const auto& [status, count] : total.statuses) std::printf("status %d: %ld\n", status, count);
    return 0;
}

// Posts one body of the given size per connection; prints, for each, the milliseconds from the
// body's last byte leaving to the first byte of the answer.
int RunPost(const Options& options)
{
    const std::string body(static_cast<std::size_t>(options.nPostBytes), 'p');
    const std::string request = "POST " + options.path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                                "Content-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<double> delays;
    for (int round = 0; round < options.nRepeat; ++round) {
        CNetSocket socket;
        int result = socket.Create();
        if (result == 0) result = socket.StartConnect("127.0.0.1", options.nPort);
        if ((result != 0 && result != -EINPROGRESS) ||
            socket.WaitWritable(5000, -1, nullptr) != NetWait::kReady) {
            std::fprintf(stderr, "connect failed\n");
            return 1;
        }
        std::size_t at = 0;
        while (at < request.size()) {
            const int sent = socket.Send(request.data() + at, static_cast<int>(request.size() - at));
            if (sent == -EAGAIN) {
                socket.WaitWritable(5000, -1, nullptr);
                continue;
            }
            if (sent <= 0) {
                std::fprintf(stderr, "send failed\n");
                return 1;
            }
            at += static_cast<std::size_t>(sent);
        }
        const Clock::time_point lastByte = Clock::now();
        char first = 0;
        while (socket.WaitReadable(5000, -1, nullptr) == NetWait::kReady &&
               socket.Receive(&first, 1) == -EAGAIN) {
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - lastByte).count();
        delays.push_back(ms);
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    std::printf("post_bytes %ld rounds %d last_byte_to_answer_ms p50 %.2f max %.2f\n", options.nPostBytes,
                options.nRepeat, sorted[sorted.size() / 2], sorted.back());
    return 0;
}

bool ParseOptions(int argc, char** argv, Options* pOptions)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            pOptions->nPort = std::atoi(value);
        else if (name == "--threads")
            pOptions->nThreads = std::atoi(value);
        else if (name == "--connections")
            pOptions->nConnections = std::atoi(value);
        else if (name == "--seconds")
            pOptions->nSeconds = std::atoi(value);
        else if (name == "--path")
            pOptions->path = value;
        else if (name == "--body-file") {
            std::ifstream file(value, std::ios::binary);
            pOptions->body.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (pOptions->body.empty()) return false;
        } else if (name == "--post-bytes")
            pOptions->nPostBytes = std::atol(value);
        else if (name == "--repeat")
            pOptions->nRepeat = std::atoi(value);
        else if (name == "--keep-alive")
            pOptions->bKeepAlive = std::atoi(value) != 0;
        else
            return false;
    }
    return argc % 2 == 1 && pOptions->nPort > 0 && pOptions->nPort < 65536 && pOptions->nThreads > 0 &&
           pOptions->nConnections > 0 && pOptions->nConnections <= Options::kMaxConnections &&
           pOptions->nSeconds > 0 && pOptions->nRepeat > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(
            stderr,
            "usage: http_load [--port N] [--threads T] [--connections C<=65] [--seconds S] [--path P]\n"
            "                 [--body-file F] [--keep-alive 1]\n"
            "       http_load --port N --post-bytes B [--repeat R] [--path P]\n");
        return 2;
    }
    return options.nPostBytes > 0 ? RunPost(options) : RunLoad(options);
}
