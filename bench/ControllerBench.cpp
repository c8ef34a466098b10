// Measures one device controller whose printer does nothing: how many jobs per second go from AddJob
// through execution to a stored result, and how long a single job takes from AddJob to its stored
// result when the controller is asleep (the worker must be woken, nothing polls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceController.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "ResultCode.h"

namespace {

constexpr unsigned kWaitLimit = 60000;
const char* const kJobBody =
    "{\"id\":42,\"functions\":{\"func0\":{\"drawDeviceFont\":[\"A\",100,200]},\"func1\":{\"printBuffer\":[]},"
    "\"func2\":{\"checkLabelStatus\":[]}}}";

// Connects at once and executes every call as a success without doing anything.
class CNullController : public CDeviceController
{
public:
    using CDeviceController::CDeviceController;
    ~CNullController() override { StopWorker(); }

    bool Connect() override
    {
        m_bConnected = true;
        return true;
    }
    void Disconnect() override { m_bConnected = false; }
    int CallNewAPI(const ApiFunctionInfo&, const XStringA&, int, const XStringA&) override
    {
        return kResultSuccess;
    }
};

struct Bench
{
    CRequestResultStore store;
    CTraceMessageSink sink;
    CNullController controller{store, sink};

    // A parsed job, registered in the store as the device manager would.
    std::unique_ptr<CWebPrintData> MakeJob()
    {
        std::unique_ptr<CWebPrintData> job = CWebPrintData::Create("Printer1", kJobBody);
        store.Register("Printer1", "42", job->GetResponseId());
        return job;
    }
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ControllerThroughput(benchmark::State& state)
{
    Bench bench;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<CWebPrintData>> jobs;
        std::vector<XStringA> ids;
        for (int i = 0; i < batch; ++i) {
            jobs.push_back(bench.MakeJob());
            ids.push_back(jobs.back()->GetResponseId());
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto& job : jobs) bench.controller.AddJob(std::move(job));
        XStringA body;
        if (bench.store.WaitForCompletion(ids.back(), kWaitLimit, body) != kResultSuccess) {
            state.SkipWithError("last job did not complete");
            break;
        }
        state.SetIterationTime(Seconds(start));
        for (const XStringA& id : ids) bench.store.Remove(id);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_IdleWakeLatency(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        std::unique_ptr<CWebPrintData> job = bench.MakeJob();
        const XStringA id = job->GetResponseId();
        // Start from a sleeping worker, as a printer that waits for its next job.
        while (bench.controller.GetState() != kThreadSuspended) std::this_thread::yield();
        const auto start = std::chrono::steady_clock::now();
        bench.controller.AddJob(std::move(job));
        XStringA body;
        if (bench.store.WaitForCompletion(id, kWaitLimit, body) != kResultSuccess) {
            state.SkipWithError("job did not complete");
            break;
        }
        state.SetIterationTime(Seconds(start));
        bench.store.Remove(id);
    }
}

BENCHMARK(BM_ControllerThroughput)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
