// A label printer controller whose printer is the emulator on a loopback port, with a message sink that
// keeps what it was shown. Calls are made on the test thread while the controller's worker sleeps (no job
// is queued), as the worker itself would make them. One test thread, besides the worker.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ApiFunctionInfo.h"
#include "AutoCutSetting.h"
#include "CDeviceInfo.h"
#include "CLabelPrinterController.h"
#include "CLabelPrinterEmulator.h"
#include "CRequestResultStore.h"
#include "IMessageSink.h"
#include "PortTypeCodes.h"
#include "TextConversion.h"
#include "WaitUntil.h"

// Keeps every message as "device: text".
class RecordingMessageSink : public IMessageSink
{
public:
    void ShowMessage(const XStringA& deviceName, const XStringA& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutexMessages);
        m_messages.push_back(std::string(deviceName.GetBuffer()) + ": " + text.GetBuffer());
    }
    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutexMessages);
        return m_messages;
    }

private:
    mutable std::mutex m_mutexMessages;
    std::vector<std::string> m_messages;
};

class LabelControllerFixture : public ::testing::Test
{
protected:
    static constexpr int kWaitMs = 30000;
    // A model of the catalogue: the connection identifies the printer by it.
    static constexpr const char* kModel = "VL-420";

    void SetUp() override
    {
        ASSERT_TRUE(SetSystemCodePage("CP1252"));
        AutoCutSetting::Reset();
        ASSERT_TRUE(m_emulator.Start()) << m_emulator.GetLastError().GetBuffer();
        m_emulator.SetModel(kModel);
        m_pController = MakeController();
    }
    void TearDown() override
    {
        m_pController.reset();
        AutoCutSetting::Reset();
    }

    std::unique_ptr<CLabelPrinterController> MakeController()
    {
        auto controller = std::make_unique<CLabelPrinterController>(m_store, m_sink);
        controller->SetDeviceInfo(
            CDeviceInfo("Printer1", kDeviceLabelPrinter, kModel, kPortTypeNet, m_emulator.GetPortName()));
        return controller;
    }

    // One call with its arguments joined by "|", as a job's entry gives them.
    static ApiFunctionInfo MakeCall(const char* pszName, const char* pszArguments)
    {
        ApiFunctionInfo call;
        call.Set(pszName, pszArguments);
        return call;
    }
    int CallOld(const char* pszName, const char* pszArguments, XStringA* pReadText = nullptr)
    {
        XStringA readText;
        const int nCode =
            m_pController->CallOldAPI(MakeCall(pszName, pszArguments), "Printer1", 7, "ABCDEFGH", readText);
        if (pReadText != nullptr) *pReadText = readText;
        return nCode;
    }
    int CallNew(const char* pszName, const char* pszArguments)
    {
        return m_pController->CallNewAPI(MakeCall(pszName, pszArguments), "Printer1", 7, "ABCDEFGH");
    }

    // What the printer received, without the zero bytes the network port sends to probe an idle link
    // (never inside one write).
    std::string Printed() const
    {
        std::string strBytes = m_emulator.GetRecorded();
        std::erase(strBytes, '\0');
        return strBytes;
    }
    bool WaitPrinted(const std::function<bool(const std::string&)>& condition)
    {
        return WaitUntil([&] { return condition(Printed()); }, kWaitMs);
    }
    // Waits until as many bytes as expected have come and compares them. Expected zero bytes must have
    // come in place: the expected bytes then also stand as one piece in the record.
    void ExpectPrinted(const std::string& strExpected)
    {
        std::string strWithout = strExpected;
        std::erase(strWithout, '\0');
        WaitPrinted([&](const std::string& strPrinted) { return strPrinted.size() >= strWithout.size(); });
        EXPECT_EQ(strWithout, Printed());
        if (strWithout.size() != strExpected.size())
            EXPECT_NE(std::string::npos, m_emulator.GetRecorded().find(strExpected));
    }

    CLabelPrinterEmulator m_emulator;
    CRequestResultStore m_store;
    RecordingMessageSink m_sink;
    std::unique_ptr<CLabelPrinterController> m_pController;
};
