// The network port against the label printer emulator on 127.0.0.1: the throughput of 8 MB written
// through CPortListMng::Write against a plain blocking send loop to the same emulator (goal: at least
// 0.9 of it, read from the ratio of the two taken in turn), and the CPU one open, idle network port uses over
// 10 s with its pings, idle probes and input waits (goal: well under 1% of one core).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchJob.h"
#include "CIcmpHelper.h"
#include "CLabelPrinterEmulator.h"
#include "CPortListMng.h"

namespace {

CLabelPrinterEmulator& Emulator()
{
    static CLabelPrinterEmulator* pEmulator = [] {
        auto* p = new CLabelPrinterEmulator();
        p->SetRecordInMemory(false);
        if (!p->Start()) std::fprintf(stderr, "emulator: %s\n", p->GetLastError().GetBuffer());
        return p;
    }();
    return *pEmulator;
}

// Waits until the emulator has received the bytes written so far.
void WaitDelivered(benchmark::State& state, std::size_t nTotal)
{
    if (!Emulator().WaitForRecorded(nTotal, 60000))
        state.SkipWithError("the emulator did not receive every byte");
}

void BM_RegistryWrite8MB(benchmark::State& state)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    const int nId = registry.Create(kPortTypeNet, Emulator().GetPortName());
    registry.SetUseWriteNullByte(nId, false);
    WriteJobsThroughPort(state, registry, nId, Emulator());
}
BENCHMARK(BM_RegistryWrite8MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The baseline: one blocking socket and send() until every byte is out.
void BM_PlainSend8MB(benchmark::State& state)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<unsigned short>(Emulator().GetPort()));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        state.SkipWithError("no connection");
        if (fd >= 0) ::close(fd);
        return;
    }
    Emulator().ClearRecorded();
    std::size_t nTotal = 0;
    for (auto _ : state) {
        std::size_t nSent = 0;
        while (nSent < kJobSize) {
            const ssize_t n = ::send(fd, Job().data() + nSent, kJobSize - nSent, MSG_NOSIGNAL);
            if (n < 0) {
                state.SkipWithError("send failed");
                break;
            }
            nSent += static_cast<std::size_t>(n);
        }
        nTotal += nSent;
        WaitDelivered(state, nTotal);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(nTotal));
    ::close(fd);
}
BENCHMARK(BM_PlainSend8MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Both ways in turn, one 8 MB job each per iteration, so that a busy machine slows both alike: the
// counter ratio is the median of the plain loop's time over the registry's (goal: at least 0.9).
void BM_WriteRatio8MB(benchmark::State& state)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    const int nId = registry.Create(kPortTypeNet, Emulator().GetPortName());
    registry.SetUseWriteNullByte(nId, false);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<unsigned short>(Emulator().GetPort()));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (registry.OpenPort(nId) != 1 || fd < 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        state.SkipWithError("no connection");
        if (fd >= 0) ::close(fd);
        registry.ClosePort(nId);
        registry.Remove(nId);
        return;
    }
    Emulator().ClearRecorded();
    const auto* pBytes = reinterpret_cast<const unsigned char*>(Job().data());
    std::size_t nTotal = 0;
    std::vector<double> ratios;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (registry.Write(nId, pBytes, static_cast<int>(kJobSize)) != static_cast<int>(kJobSize)) {
            state.SkipWithError("short write");
            break;
        }
        nTotal += kJobSize;
        WaitDelivered(state, nTotal);
        const auto middle = Clock::now();
        for (std::size_t nSent = 0; nSent < kJobSize;) {
            const ssize_t n = ::send(fd, Job().data() + nSent, kJobSize - nSent, MSG_NOSIGNAL);
            if (n < 0) break;
            nSent += static_cast<std::size_t>(n);
        }
        nTotal += kJobSize;
        WaitDelivered(state, nTotal);
        const std::chrono::duration<double> registryTime = middle - start;
        const std::chrono::duration<double> plainTime = Clock::now() - middle;
        ratios.push_back(plainTime.count() / registryTime.count());
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(nTotal));
    ::close(fd);
    registry.ClosePort(nId);
    registry.Remove(nId);
}
BENCHMARK(BM_WriteRatio8MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

std::set<std::string> ThreadIds()
{
    std::set<std::string> ids;
    if (DIR* pDir = ::opendir("/proc/self/task")) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            if (pEntry->d_name[0] != '.') ids.insert(pEntry->d_name);
        }
        ::closedir(pDir);
    }
    return ids;
}

// Nanoseconds a thread of this process has run (the first field of its schedstat).
double ThreadCpuNs(const std::string& strTid)
{
    std::ifstream file("/proc/self/task/" + strTid + "/schedstat");
    double nNs = 0;
    file >> nNs;
    return nNs;
}

double ProcessCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One open network port, idle for 10 s: its read thread's CPU share, and the whole process's (which
// also holds the emulator's thread) as an upper bound.
void BM_IdlePortCpu10s(benchmark::State& state)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    const std::set<std::string> before = ThreadIds();
    const int nId = registry.Create(kPortTypeNet, Emulator().GetPortName());
    if (registry.OpenPort(nId) != 1) {
        state.SkipWithError("the port does not open");
        registry.Remove(nId);
        return;
    }
    std::string strReadThread;
    for (const std::string& strTid : ThreadIds()) {
        if (before.count(strTid) == 0) strReadThread = strTid;
    }
    const double nThreadStart = ThreadCpuNs(strReadThread);
    const double nProcessStart = ProcessCpuSeconds();
    const std::size_t nProbesStart = Emulator().GetRecordedLength();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(10));
    const double nThreadCpu = (ThreadCpuNs(strReadThread) - nThreadStart) / 1e9;
    const double nProcessCpu = ProcessCpuSeconds() - nProcessStart;

    state.counters["read_thread_cpu_pct"] = nThreadCpu / 10.0 * 100.0;
    state.counters["process_cpu_pct"] = nProcessCpu / 10.0 * 100.0;
    state.counters["idle_probes"] = static_cast<double>(Emulator().GetRecordedLength() - nProbesStart);
    state.counters["ping_socket_kind"] = CIcmpHelper::GetSocketKind();
    state.counters["still_connected"] = registry.IsConnected(nId) ? 1 : 0;
    registry.ClosePort(nId);
    registry.Remove(nId);
}
BENCHMARK(BM_IdlePortCpu10s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
