// Measures the byte queue and the input parsers: building a 100 kB command buffer (a label with a bitmap)
// from 30-byte lines and draining it in 4096-byte blocks, against the same with a std::string; and the
// parsers' rate on 4096-byte reads (printer pass-through, and interface-box packets of 64 bytes).
#include <benchmark/benchmark.h>

#include <string>

#include "CHubroParser.h"
#include "CPrinterParser.h"
#include "CZPNQueue.h"

namespace {

constexpr int kBufferBytes = 100 * 1000;
const std::string kLine = "T100,200,3,1,1,0,0,N,'Label'\r\n";

void BM_QueueBuildAndDrain(benchmark::State& state)
{
    const XStringA line(kLine.c_str());
    char block[4096];
    for (auto _ : state) {
        CZPNQueue queue;
        while (queue.GetLength() < kBufferBytes) queue.AppendString(line);
        while (queue.Take(block, sizeof(block)) > 0) benchmark::DoNotOptimize(block);
    }
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}

void BM_StringBuildAndDrain(benchmark::State& state)
{
    char block[4096];
    for (auto _ : state) {
        std::string buffer;
        while (buffer.size() < static_cast<std::size_t>(kBufferBytes)) buffer += kLine;
        while (!buffer.empty()) {
            const std::size_t n = buffer.copy(block, sizeof(block));
            buffer.erase(0, n);
            benchmark::DoNotOptimize(block);
        }
    }
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}

void BM_PrinterParserReads(benchmark::State& state)
{
    const std::string read(4096, 'x');
    char out[4096];
    CPrinterParser parser(0);
    parser.SetUseDevice(0, true);
    for (auto _ : state) {
        parser.Parse(read.data(), 4096);
        parser.Take(0, out, sizeof(out));
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

void BM_HubroParserReads(benchmark::State& state)
{
    // Packets of 6 + 58 bytes for devices 1 to 4, cut into reads of 4096 that end inside packets.
    std::string stream;
    for (int i = 0; stream.size() < 64 * 4096; ++i) {
        stream += "ZPN";
        stream.push_back(static_cast<char>(1 + i % 4));
        stream.push_back('\0');
        stream.push_back(58);
        stream.append(58, 'p');
    }
    char out[8192];
    CHubroParser parser(0);
    std::size_t nOffset = 0;
    for (auto _ : state) {
        parser.Parse(stream.data() + nOffset, 4096);
        nOffset = (nOffset + 4096) % stream.size();
        for (int nId = 1; nId <= 4; ++nId) parser.Take(nId, out, sizeof(out));
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}

}  // namespace

BENCHMARK(BM_QueueBuildAndDrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuildAndDrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrinterParserReads);
BENCHMARK(BM_HubroParserReads);
BENCHMARK_MAIN();
