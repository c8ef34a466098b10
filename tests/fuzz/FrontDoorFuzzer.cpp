// Feeds any bytes to the server's front door as what one client sent: the HTTP request parser, then, for
// a complete request, the application's routing, pages, preflight and status inquiries, and for a print
// job the device manager, which parses the body and queues the job on a printer whose port is a stub: it
// connects at once, reads every argument of every call and answers success. Each input gets a server,
// a device manager and a result store of its own, and a job it queued has run before the next input.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CDeviceController.h"
#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "COstraHttpServer.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "IDeviceControllerFactory.h"
#include "ResultCode.h"
#include "TextConversion.h"
#include "XHttpRequest.h"

namespace {

// A response identifier the store knows before each input, so that inquiries find a result.
const char* const kKnownResponseId = "AbCdEfGh";
// A job that has not run by then has hung: the fuzzer reports it as a crash.
constexpr auto kJobGuard = std::chrono::seconds(20);

// The printer of every configured device: its port takes whatever is written.
class StubPortPrinter : public CDeviceController
{
public:
    StubPortPrinter(CRequestResultStore& store, IMessageSink& sink) : CDeviceController(store, sink) {}
    ~StubPortPrinter() override { StopWorker(); }

    bool Connect() override { return m_bConnected = true; }
    void Disconnect() override { m_bConnected = false; }
    int CallOldAPI(const ApiFunctionInfo& function, const XStringA&, int, const XStringA&,
                   XStringA& readText) override
    {
        readText = function.strName;
        return ReadArguments(function);
    }
    int CallNewAPI(const ApiFunctionInfo& function, const XStringA&, int, const XStringA&) override
    {
        return ReadArguments(function);
    }

private:
    static int ReadArguments(const ApiFunctionInfo& function)
    {
        volatile unsigned sink = 0;
        for (int i = 0; i < function.GetParamCount(); ++i) {
            XStringA text;
            int number = 0;
            bool flag = false;
            function.GetParamString(i, text);
            function.GetParamInt(i, number);
            function.GetParamBool(i, flag);
            sink = sink + static_cast<unsigned>(text.GetLength() + number + (flag ? 1 : 0));
        }
        (void)sink;
        return kResultSuccess;
    }
};

class StubPortFactory : public IDeviceControllerFactory
{
public:
    StubPortFactory(CRequestResultStore& store, IMessageSink& sink) : m_store(store), m_sink(sink) {}
    std::unique_ptr<CDeviceController> CreateController(const CDeviceInfo&) override
    {
        return std::make_unique<StubPortPrinter>(m_store, m_sink);
    }

private:
    CRequestResultStore& m_store;
    IMessageSink& m_sink;
};

// The application's server with its requests handed in directly rather than read from a socket; its
// answers go to a connection that does not exist, which the server layer only traces. A job is built on
// the server's job workers, which have finished with it when Deliver returns.
class FrontDoor : public COstraHttpServer
{
public:
    using COstraHttpServer::COstraHttpServer;
    void Deliver(XHttpRequest& request)
    {
        StartJobWorkers();
        HttpRequestReceived(request.GetSession(), request);
        FinishJobWorkers();
    }
};

// Counts the results that became final, so a queued job can be waited for.
class FinalCounter
{
public:
    void Note()
    {
        std::lock_guard<std::mutex> lock(m_mutexCount);
        ++m_nCount;
        m_condCount.notify_all();
    }
    bool WaitFor(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutexCount);
        return m_condCount.wait_for(lock, kJobGuard, [&] { return m_nCount >= count; });
    }

private:
    std::mutex m_mutexCount;
    std::condition_variable m_condCount;
    int m_nCount = 0;
};

class World
{
public:
    World()
    {
        m_store.SetFinalListener([this] {
            m_finals.Note();
            m_inquiries.NotifyResultStored();
        });
        m_inquiries.SetResponder(&m_server);
        m_devices.SetControllerFactory(&m_factory);
        m_devices.AddDevice("Printer1|1|VL-420|1|127.0.0.1:9100");
        m_devices.AddDevice("Retired|1|VL-420|1|127.0.0.1:9101");
        m_devices.UpdateDevice("Retired|5|VL-420|1|127.0.0.1:9101");
        m_store.Register("Printer1", "1", kKnownResponseId);
        m_store.Update(kKnownResponseId, kResultSuccess, "{\"RequestID\":1,\"Result\":\"success\"}");
    }
    ~World() { m_inquiries.StopWorker(); }

    void Serve(XHttpRequest& request)
    {
        const int before = m_store.GetCount();
        m_server.Deliver(request);
        // A job the manager took is in the store at "ready" until its printer has run it.
        if (m_store.GetCount() > before && !m_finals.WaitFor(2)) __builtin_trap();
    }

private:
    CRequestResultStore m_store;
    CTraceMessageSink m_sink;
    FinalCounter m_finals;
    StubPortFactory m_factory{m_store, m_sink};
    CInquiryManager m_inquiries{m_store};
    CDeviceManager m_devices{m_store};
    FrontDoor m_server{m_devices, m_inquiries, m_store};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool s_bCodePage = SetSystemCodePage("CP1252");
    (void)s_bCodePage;
    XHttpRequest request;
    request.SetSession(1);
    if (request.Append(reinterpret_cast<const char*>(data), static_cast<int>(size)) != HttpParse::kComplete)
        return 0;
    World world;
    world.Serve(request);
    return 0;
}
