// What idle workers cost and how fast the ini store edits a realistic configuration.
//
// Idle cost: the process CPU time used during 10 s by 20 XThreads whose Run does nothing with the
// 10 ms period, by 20 XThreads suspended (a controller with an empty queue), and by 20 plain threads
// blocked on a condition variable, the floor. Ini store: load, change one key in, and save a file with
// 100 printer sections; and the load alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XIniFile.h"
#include "XThread.h"

namespace {

constexpr int kThreads = 20;
constexpr auto kIdleTime = std::chrono::seconds(10);

double ProcessCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

class IdleThread : public XThread
{
public:
    explicit IdleThread(bool suspended)
    {
        SetPeriod(10);
        Start();
        if (suspended) Suspend();
    }
    ~IdleThread() override
    {
        Quit();
        Resume();
        Join();
    }
};

// Reports the CPU time the process used while the threads made by make() sat idle for kIdleTime.
template <class MakeThreads>
void MeasureIdle(benchmark::State& state, MakeThreads make)
{
    for (auto _ : state) {
        auto threads = make();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past their start-up
        const double before = ProcessCpuMilliseconds();
        std::this_thread::sleep_for(kIdleTime);
        const double used = ProcessCpuMilliseconds() - before;
        state.counters["cpu_ms_per_10s"] = used;
        state.counters["cpu_percent_of_a_core"] =
            used /
            static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleTime).count()) *
            100.0;
    }
}

void BM_IdleXThreadsPeriod10ms(benchmark::State& state)
{
    MeasureIdle(state, [] {
        std::vector<std::unique_ptr<IdleThread>> threads;
        for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<IdleThread>(false));
        return threads;
    });
}

void BM_SuspendedXThreads(benchmark::State& state)
{
    MeasureIdle(state, [] {
        std::vector<std::unique_ptr<IdleThread>> threads;
        for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<IdleThread>(true));
        return threads;
    });
}

// Plain threads blocked on one condition variable until the group is destroyed.
class BlockedGroup
{
public:
    BlockedGroup()
    {
        for (int i = 0; i < kThreads; ++i) {
            m_threads.emplace_back([this] {
                std::unique_lock<std::mutex> lock(m_mutexStop);
                m_condStop.wait(lock, [this] { return m_bStop; });
            });
        }
    }
    ~BlockedGroup()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutexStop);
            m_bStop = true;
        }
        m_condStop.notify_all();
        for (auto& thread : m_threads) thread.join();
    }

private:
    std::mutex m_mutexStop;
    std::condition_variable m_condStop;
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};

void BM_ThreadsBlockedOnConditionVariable(benchmark::State& state)
{
    MeasureIdle(state, [] { return std::make_unique<BlockedGroup>(); });
}

// A configuration as users keep it: settings, then 100 printer sections separated by blank lines.
std::string PrinterFile()
{
    std::string text = "; print server settings\r\n[Tessaro]\r\nListenPort=18080\r\nShowWindow=1\r\n";
    for (int i = 1; i <= 100; ++i) {
        const std::string n = std::to_string(i);
        text += "\r\n[Printer" + n + "]\r\nPrinterType=1\r\nPhysical=\"Model L" + n + "\"\r\nPortType=2\r\n" +
                "PortName=192.168.0." + n + " ;; office\r\n";
    }
    return text;
}

class IniFixture
{
public:
    IniFixture()
    {
        char pattern[] = "/tmp/ostra-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        m_folder = pattern;
        m_path = m_folder + "/tessaro.ini";
        const std::string text = PrinterFile();
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    ~IniFixture()
    {
        std::remove(m_path.c_str());
        std::remove(m_folder.c_str());
    }
    const char* Path() const { return m_path.c_str(); }

private:
    std::string m_folder;
    std::string m_path;
};

void BM_IniLoadChangeOneKeySave(benchmark::State& state)
{
    IniFixture fixture;
    XIniFile ini;  // one store (and its idle watcher thread), opened again each time as the server does
    int port = 0;
    for (auto _ : state) {
        if (!ini.OpenPath(fixture.Path())) state.SkipWithError("not loaded");
        ini.SetString("Printer50", "PortName", (++port % 2) ? "10.0.0.1" : "10.0.0.2");
        ini.Save();
    }
}

void BM_IniLoadOnly(benchmark::State& state)
{
    IniFixture fixture;
    XIniFile ini;
    for (auto _ : state) {
        if (!ini.OpenPath(fixture.Path())) state.SkipWithError("not loaded");
    }
}

}  // namespace

BENCHMARK(BM_IdleXThreadsPeriod10ms)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SuspendedXThreads)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ThreadsBlockedOnConditionVariable)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IniLoadChangeOneKeySave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IniLoadOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
