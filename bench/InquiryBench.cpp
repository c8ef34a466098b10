// The delay from the moment a job's final result is stored to the moment the client waiting on a
// status inquiry has the answer, through the real front end on 127.0.0.1 (the inquiry thread wakes on
// the store, it does not poll). Manual time: only that delay is measured.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "BenchHttpClient.h"
#include "CDeviceController.h"
#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "COstraHttpServer.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "IDeviceControllerFactory.h"
#include "JobAnswer.h"
#include "ResultCode.h"

namespace {

// Printers that exist by name only: no job is ever queued on them here.
class CIdleControllerFactory : public IDeviceControllerFactory
{
public:
    CIdleControllerFactory(CRequestResultStore& store, IMessageSink& sink) : m_store(store), m_sink(sink) {}
    std::unique_ptr<CDeviceController> CreateController(const CDeviceInfo&) override
    {
        return std::make_unique<CDeviceController>(m_store, m_sink);
    }

private:
    CRequestResultStore& m_store;
    IMessageSink& m_sink;
};

void BM_InquiryAnswerAfterResultStored(benchmark::State& state)
{
    CRequestResultStore store;
    CTraceMessageSink sink;
    CIdleControllerFactory factory(store, sink);
    CInquiryManager inquiries(store);
    CDeviceManager devices(store);
    COstraHttpServer server(devices, inquiries, store);
    store.SetFinalListener([&inquiries] { inquiries.NotifyResultStored(); });
    inquiries.SetResponder(&server);
    devices.SetControllerFactory(&factory);
    devices.AddDevice("Printer1|1|X|1|127.0.0.1:9");
    if (!server.StartServer(0, true)) {
        state.SkipWithError("cannot listen");
        return;
    }
    const int port = server.GetPort();

    int round = 0;
    for (auto _ : state) {
        char id[16];
        std::snprintf(id, sizeof(id), "Bench%03d", round++ % 1000);
        store.Register("Printer1", "1", id);
        store.Update(id, kResultProgress, "");
        BenchHttpClient::Clock::time_point received;
        std::thread client([&] {
            bool ok = false;
            BenchHttpClient::Exchange(port, "GET", std::string("/OstraServer/Printer1/") + id, "", ok);
            received = BenchHttpClient::Clock::now();
        });
        while (inquiries.GetInquiryCount() == 0) std::this_thread::yield();
        const auto stored = BenchHttpClient::Clock::now();
        store.Update(id, kResultSuccess, MakeResponseBody(kResultSuccess, 1, id));
        client.join();
        state.SetIterationTime(std::chrono::duration<double>(received - stored).count());
    }
    server.StopServer();
    inquiries.StopWorker();
}
BENCHMARK(BM_InquiryAnswerAfterResultStored)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
