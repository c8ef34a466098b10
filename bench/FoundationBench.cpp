// Measures, in one run: the formatter against snprintf on a device-font command line, parsing a
// 20-call print job against a bare RapidJSON parse of the same body, and the cost of a trace call that
// its level drops. Prints the ratios after Google Benchmark's own table.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "CWebPrintData.h"
#include "Trace.h"
#include "XStringA.h"

namespace {

const char* const kFontLine = "T%d,%d,%@,%d,%d,0,%d,%s%s%s'%@'\r\n";

void BM_FormatDeviceFontLine(benchmark::State& state)
{
    const XStringA font("3");
    const XStringA text("Shipping label 0042");
    XStringA line;
    for (auto _ : state) {
        line.Format(kFontLine, 100, 200, font, 1, 1, 0, "N,", "B,", "F,", text);
        benchmark::DoNotOptimize(line.GetBuffer());
    }
}

void BM_SnprintfDeviceFontLine(benchmark::State& state)
{
    const std::string font("3");
    const std::string text("Shipping label 0042");
    char line[256];
    for (auto _ : state) {
        std::snprintf(line, sizeof(line), "T%d,%d,%s,%d,%d,0,%d,%s%s%s'%s'\r\n", 100, 200, font.c_str(), 1, 1,
                      0, "N,", "B,", "F,", text.c_str());
        benchmark::DoNotOptimize(line);
    }
}

// A 20-call job of about 2 KB: each call draws one line of device-font text.
std::string JobBody()
{
    std::string body = "{\"id\":42,\"functions\":{";
    for (int i = 0; i < 20; ++i) {
        if (i > 0) body += ',';
        body += "\"func" + std::to_string(i) + "\":{\"drawDeviceFont\":[\"Shipping label, line " +
                std::to_string(i) + " of 20\"," + std::to_string(100 + i) + "," + std::to_string(40 * i) +
                ",\"3\",1,1,0,0,1,0]}";
    }
    return body + "}}";
}

void BM_CreateWebPrintData(benchmark::State& state)
{
    const XStringA body(JobBody().c_str());
    const XStringA name("Printer1");
    for (auto _ : state) {
        auto job = CWebPrintData::Create(name, body);
        benchmark::DoNotOptimize(job.get());
    }
    state.SetLabel(std::to_string(body.GetLength()) + " bytes");
}

void BM_RapidJsonParse(benchmark::State& state)
{
    const std::string body = JobBody();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(body.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
}

void BM_DroppedTrace(benchmark::State& state)
{
    const XStringA name("Printer1");
    for (auto _ : state) {
        TRACE_DEVICE_VERBOSE(123, "CPortNet::Read", "device %@ read %d bytes of %d", name, 17, 64);
    }
}

BENCHMARK(BM_FormatDeviceFontLine);
BENCHMARK(BM_SnprintfDeviceFontLine);
BENCHMARK(BM_CreateWebPrintData);
BENCHMARK(BM_RapidJsonParse);
BENCHMARK(BM_DroppedTrace);

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    double Get(const std::string& name) const
    {
        const auto it = m_nanoseconds.find(name);
        return it == m_nanoseconds.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // OSTRA_BENCH_ITERATIONS=N adds the job parse and the bare parse run exactly N times each, for
    // counting instructions per parse under callgrind (--toggle-collect on each benchmark function).
    if (const char* fixed = std::getenv("OSTRA_BENCH_ITERATIONS")) {
        const int iterations = std::atoi(fixed);
        if (iterations > 0) {
            benchmark::RegisterBenchmark("Fixed/CreateWebPrintData", BM_CreateWebPrintData)
                ->Iterations(iterations);
            benchmark::RegisterBenchmark("Fixed/RapidJsonParse", BM_RapidJsonParse)->Iterations(iterations);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double format = reporter.Get("BM_FormatDeviceFontLine");
    const double snprintfTime = reporter.Get("BM_SnprintfDeviceFontLine");
    const double create = reporter.Get("BM_CreateWebPrintData");
    const double parse = reporter.Get("BM_RapidJsonParse");
    if (snprintfTime > 0) std::printf("\nFormat / snprintf: %.2fx (goal <= 3x)\n", format / snprintfTime);
    if (parse > 0) std::printf("Create / RapidJSON parse: %.2fx (goal <= 10x)\n", create / parse);
    std::printf("Dropped trace call: %.1f ns\n", reporter.Get("BM_DroppedTrace"));
    return 0;
}
