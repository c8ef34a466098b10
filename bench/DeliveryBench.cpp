// The cost of confirming a job: one small label printed through a label printer driver on the label
// printer emulator (127.0.0.1), with and without the status query and answer that prove the printer
// took it. The difference of the two is the round trip each job now pays.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "CLabelPrinter.h"
#include "CLabelPrinterEmulator.h"
#include "LabelStatus.h"
#include "PortTypeCodes.h"
#include "TextConversion.h"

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

void PrintLabels(benchmark::State& state, bool bConfirm)
{
    SetSystemCodePage("CP1252");
    CLabelPrinter printer;
    if (printer.Connection().ConnectPrinter(kPortTypeNet, Emulator().GetPortName()) !=
        LabelStatus::kNoError) {
        state.SkipWithError("the emulator did not connect");
        return;
    }
    for (auto _ : state) {
        printer.TextAndSymbols().drawDeviceFont("Hello", 10, 20, "3", 1, 1, 0, true, false, 1);
        if (!printer.Connection().PrintBuffer(1, 1)) state.SkipWithError("the label was not written");
        XStringA strReason;
        if (bConfirm && !printer.Connection().ConfirmDelivery(strReason))
            state.SkipWithError(strReason.GetBuffer());
    }
    printer.Connection().DisconnectPrinter();
}

void BM_LabelWritten(benchmark::State& state)
{
    PrintLabels(state, false);
}
BENCHMARK(BM_LabelWritten)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

void BM_LabelConfirmed(benchmark::State& state)
{
    PrintLabels(state, true);
}
BENCHMARK(BM_LabelConfirmed)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
