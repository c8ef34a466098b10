// Measurements against a running ostra-server (bench/server-bench.sh starts it with the emulator):
//   server_bench PORT jobs N        N jobs posted one after another to Printer1, then every result
//                                   fetched and checked; the time to post them and to drain the queue
//   server_bench PORT bigjob BYTES R a job of BYTES bytes, R times: delay from its last byte to "ready"
//   server_bench PORT first         retries until the server answers; for the start-up time
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchHttpClient.h"

namespace {

using Clock = BenchHttpClient::Clock;
const char* const kPrinter = "/OstraServer/Printer1";

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string LabelJob(int id)
{
    return "{\"id\":" + std::to_string(id) + ",\"functions\":{\"func0\":{\"drawDeviceFont\":[\"Label " +
           std::to_string(id) +
           "\",10,20,\"3\",1,1,0,\"TRUE\",\"false\",1]},\"func1\":{\"printBuffer\":[]}}}";
}

std::string Inquiry(int id, const std::string& responseId)
{
    return "{\"RequestID\":" + std::to_string(id) + ",\"ResponseID\":\"" + responseId + "\",\"Timeout\":600}";
}

int RunJobs(int port, int count)
{
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(count));
    const Clock::time_point start = Clock::now();
    for (int i = 1; i <= count; ++i) {
        bool ok = false;
        const std::string answer = BenchHttpClient::Exchange(port, "POST", kPrinter, LabelJob(i), ok);
        if (!ok || BenchHttpClient::Member(answer, "Result") != "ready") {
            std::fprintf(stderr, "job %d refused: %s\n", i, answer.c_str());
            return 1;
        }
        ids.push_back(BenchHttpClient::Member(answer, "ResponseID"));
    }
    const Clock::time_point posted = Clock::now();
    // Jobs run in order: the last one's answer comes when the queue has drained (asked again while an
    // inquiry's longest wait is not enough).
    bool ok = false;
    std::string last;
    do {
        last = BenchHttpClient::Exchange(port, "POST", std::string(kPrinter) + "/checkStatus",
                                         Inquiry(count, ids.back()), ok);
    } while (ok && BenchHttpClient::Member(last, "Result") == "timeout");
    const Clock::time_point drained = Clock::now();
    int correct = BenchHttpClient::Member(last, "Result") == "success" ? 1 : 0;
    for (int i = 1; i < count; ++i) {
        const std::string& id = ids[static_cast<std::size_t>(i - 1)];
        const std::string answer = BenchHttpClient::Exchange(
            port, "POST", std::string(kPrinter) + "/checkStatus", Inquiry(i, id), ok);
        const std::string expected =
            "{\"RequestID\":" + std::to_string(i) + ",\"ResponseID\":\"" + id + "\",\"Result\":\"success\"}";
        if (answer == expected) ++correct;
    }
    std::printf("jobs %d posted_in_ms %.0f post_rate_per_s %.0f drained_in_ms %.0f correct_results %d\n",
                count, Milliseconds(start, posted), count * 1000.0 / Milliseconds(start, posted),
                Milliseconds(start, drained), correct);
    return correct == count ? 0 : 1;
}

int RunBigJob(int port, long bytes, int rounds)
{
    const std::string head = "{\"id\":1,\"functions\":{\"func0\":{\"directDrawText\":[\"";
    const std::string tail = "\"]}}}";
    const long fill = std::max(0L, bytes - static_cast<long>(head.size() + tail.size()));
    const std::string job = head + std::string(static_cast<std::size_t>(fill), 'A') + tail;
    std::vector<double> delays;
    for (int i = 0; i < rounds; ++i) {
        Clock::time_point lastByte;
        bool ok = false;
        const std::string answer = BenchHttpClient::Exchange(port, "POST", kPrinter, job, ok, &lastByte);
        if (!ok || BenchHttpClient::Member(answer, "Result") != "ready") {
            std::fprintf(stderr, "big job refused: %s\n", answer.c_str());
            return 1;
        }
        delays.push_back(Milliseconds(lastByte, Clock::now()));
    }
    std::sort(delays.begin(), delays.end());
    std::printf("job_bytes %zu rounds %d last_byte_to_ready_ms p50 %.2f max %.2f\n", job.size(), rounds,
                delays[delays.size() / 2], delays.back());
    return 0;
}

int RunFirst(int port)
{
    for (;;) {
        bool ok = false;
        BenchHttpClient::Exchange(port, "GET", "/OstraServer/device", "", ok);
        if (ok) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[2] : "";
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    if (port > 0 && mode == "jobs" && argc == 4) return RunJobs(port, std::atoi(argv[3]));
    if (port > 0 && mode == "bigjob" && argc == 5)
        return RunBigJob(port, std::atol(argv[3]), std::atoi(argv[4]));
    if (port > 0 && mode == "first" && argc == 3) return RunFirst(port);
    std::fprintf(stderr, "usage: server_bench PORT jobs N | PORT bigjob BYTES ROUNDS | PORT first\n");
    return 2;
}
