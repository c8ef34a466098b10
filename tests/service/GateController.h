// A device controller for service tests whose printer always connects: each call returns the code in its
// first argument (success without one), and a call named "hold" waits until the test opens the gate.
// With holdConnect, a connect holds the job lock, as a real printer's does, until the gate opens.
// Its factory makes one per label printer and counts sample prints. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "CDeviceController.h"
#include "CDeviceInfo.h"
#include "IDeviceControllerFactory.h"
#include "ResultCode.h"

class CGate
{
public:
    // Waits until Open, or 30 s at most, so that a failing test cannot hang.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutexGate);
        ++m_nWaiting;
        m_condGate.notify_all();
        if (!m_condGate.wait_for(lock, std::chrono::seconds(30), [this] { return m_bOpen; }))
            m_bTimedOut = true;
    }
    // True when a Pass gave up waiting: whatever the test waited for did not come.
    bool TimedOut()
    {
        std::lock_guard<std::mutex> lock(m_mutexGate);
        return m_bTimedOut;
    }
    bool WaitForWaiters(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutexGate);
        return m_condGate.wait_for(lock, std::chrono::seconds(30), [&] { return m_nWaiting >= count; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutexGate);
        m_bOpen = true;
        m_condGate.notify_all();
    }

private:
    std::mutex m_mutexGate;
    std::condition_variable m_condGate;
    int m_nWaiting = 0;
    bool m_bOpen = false;
    bool m_bTimedOut = false;
};

class CGateController : public CDeviceController
{
public:
    CGateController(CRequestResultStore& store, IMessageSink& sink, CGate& gate, int& samples,
                    bool holdConnect)
        : CDeviceController(store, sink), m_gate(gate), m_nSamples(samples), m_bHoldConnect(holdConnect)
    {}
    ~CGateController() override { StopWorker(); }

    bool PrintSample() override { return ++m_nSamples > 0; }
    bool Connect() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
        if (m_bHoldConnect && !m_bConnected) m_gate.Pass();
        return m_bConnected = true;
    }
    void Disconnect() override { m_bConnected = false; }
    int CallOldAPI(const ApiFunctionInfo& function, const XStringA&, int, const XStringA&, XStringA&) override
    {
        return Call(function);
    }
    int CallNewAPI(const ApiFunctionInfo& function, const XStringA&, int, const XStringA&) override
    {
        return Call(function);
    }

private:
    int Call(const ApiFunctionInfo& function)
    {
        if (function.strName == "hold") m_gate.Pass();
        int code = kResultSuccess;
        function.GetParamInt(0, code);
        return code;
    }

    CGate& m_gate;
    int& m_nSamples;
    bool m_bHoldConnect;
};

class CGateControllerFactory : public IDeviceControllerFactory
{
public:
    CGateControllerFactory(CRequestResultStore& store, IMessageSink& sink) : m_store(store), m_sink(sink) {}

    std::unique_ptr<CDeviceController> CreateController(const CDeviceInfo&) override
    {
        return std::make_unique<CGateController>(m_store, m_sink, m_gate, m_nSamples, m_bHoldConnect);
    }

    CGate m_gate;
    int m_nSamples = 0;
    bool m_bHoldConnect = false;

private:
    CRequestResultStore& m_store;
    IMessageSink& m_sink;
};
