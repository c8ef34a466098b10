// USB printers on a fake sysfs tree whose nodes lead to the label printer emulator's pseudo-terminal:
// the cost of one presence pass of the watcher over four attached printers (it runs ten times a second
// per open USB port), the cost of resolving a serial-number port name, and the throughput of 8 MB
// through CPortListMng::Write to a USB port against plain write() calls on the same node (goal: at
// least half of it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchJob.h"
#include "CFindUsbList.h"
#include "CLabelPrinterEmulator.h"
#include "CPortListMng.h"
#include "CRegistUsb.h"
#include "FakeUsbTree.h"
#include "UsbEnumeration.h"

namespace {

// Four printers; lp0 leads to the emulator, the others to /dev/null.
struct Setup
{
    Setup()
    {
        emulator.SetRecordInMemory(false);
        if (!emulator.StartPty()) std::fprintf(stderr, "emulator: %s\n", emulator.GetLastError().GetBuffer());
        tree.Plug(0, "fa5e", "0a40", "SN-0", emulator.GetPtyPath().GetBuffer());
        tree.Plug(1, "fa5e", "0a40", "SN-1", "/dev/null");
        tree.Plug(2, "fb21", "1a20", "SN-2", "/dev/null");
        tree.Plug(3, "fc07", "2b80", "SN-3", "/dev/null");
        CFindUsbList::GetInstance()->AddStartUpFilter();
        CRegistUsb::SetRoot(tree.Root().c_str());
    }
    CLabelPrinterEmulator emulator;
    FakeUsbTree tree;
};

Setup& Fixture()
{
    static Setup* pSetup = new Setup();
    return *pSetup;
}

void BM_PresencePass(benchmark::State& state)
{
    Fixture();
    for (auto _ : state) {
        CRegistUsb enumeration(true);
        enumeration.SetCheckOpen(false);
        enumeration.Enumerate();
        benchmark::DoNotOptimize(enumeration.GetDevices().size());
    }
}
BENCHMARK(BM_PresencePass);

void BM_ResolveSerialName(benchmark::State& state)
{
    Fixture();
    for (auto _ : state) benchmark::DoNotOptimize(ResolveUsbPortName("SN-3"));
}
BENCHMARK(BM_ResolveSerialName);

void BM_RegistryWrite8MB(benchmark::State& state)
{
    Setup& setup = Fixture();
    CPortListMng& registry = CPortListMng::GetInstance();
    const int nId = registry.Create(kPortTypeUsb, "USB01:");
    registry.SetUseReadThread(nId, false);
    WriteJobsThroughPort(state, registry, nId, setup.emulator);
}
BENCHMARK(BM_RegistryWrite8MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite8MB(benchmark::State& state)
{
    Setup& setup = Fixture();
    const int fd = ::open(setup.tree.Node(0).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("the node does not open");
        return;
    }
    setup.emulator.ClearRecorded();
    std::size_t nTotal = 0;
    for (auto _ : state) {
        for (std::size_t nDone = 0; nDone < kJobSize;) {
            const ssize_t n = ::write(fd, Job().data() + nDone, kJobSize - nDone);
            if (n > 0) nDone += static_cast<std::size_t>(n);
        }
        nTotal += kJobSize;
        if (!setup.emulator.WaitForRecorded(nTotal, 60000)) state.SkipWithError("bytes missing");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(nTotal));
    ::close(fd);
}
BENCHMARK(BM_PlainWrite8MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
