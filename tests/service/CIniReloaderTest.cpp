#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceManager.h"
#include "CIniReloader.h"
#include "COstraServerConfig.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "GateController.h"
#include "ProgramLocation.h"
#include "TempFolder.h"
#include "WaitUntil.h"

namespace {

// Far beyond the reloader's own delay; a guard against a hang, not a measure of speed.
constexpr int kGenerousWaitMs = 30000;
const char* const kIni =
    "[Tessaro]\r\nListenPort=0\r\n\r\n[Printer1]\r\nPrinterType=1\r\nPhysical=X\r\nPortType=1\r\n"
    "PortName=127.0.0.1:9100\r\n";

// A configuration in a temporary home folder, a manager with gate controllers for its printers, and a
// reloader whose reports and summaries are collected.
class CIniReloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProgramHome(m_home.Path().c_str());
        m_home.Write("tessaro.ini", kIni);
        ASSERT_TRUE(m_config.Load());
        m_manager.SetControllerFactory(&m_factory);
        ASSERT_TRUE(m_manager.AddDevice(m_config.GetDeviceText("Printer1")));
        ASSERT_TRUE(m_reloader.Start());
    }
    void TearDown() override
    {
        m_reloader.Stop();
        SetProgramHome("");
    }
    std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        return m_reports;
    }
    std::vector<std::string> Summaries()
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        return m_summaries;
    }

    TempFolder m_home;
    COstraServerConfig m_config;
    CRequestResultStore m_store;
    CTraceMessageSink m_sink;
    CGateControllerFactory m_factory{m_store, m_sink};
    CDeviceManager m_manager{m_store, &m_config};
    std::mutex m_mutexSeen;
    std::vector<std::string> m_reports;
    std::vector<std::string> m_summaries;
    CIniReloader m_reloader{
        m_config, m_manager, [this](const XStringA& name) { return m_manager.RemoveDevice(name); },
        [this](const XStringA& subject, const XStringA& text) {
            std::lock_guard<std::mutex> lock(m_mutexSeen);
            m_reports.push_back(std::string(subject.GetBuffer()) + ": " + text.GetBuffer());
        },
        [this](const XStringA& summary) {
            std::lock_guard<std::mutex> lock(m_mutexSeen);
            m_summaries.push_back(summary.GetBuffer());
        }};
};

TEST_F(CIniReloaderTest, HandEditsApplyAndRefusalsKeepTheRunningPrinters)
{
    // A new printer, a changed port and an unreadable line, each written as an editor would.
    m_home.Write(
        "tessaro.ini",
        std::string(kIni) +
            "\r\n[Printer2]\r\nPrinterType=7\r\nPhysical=Y\r\nPortType=1\r\nPortName=127.0.0.1:9101\r\n");
    ASSERT_TRUE(WaitUntil([this] { return m_manager.IsExists("Printer2"); }, kGenerousWaitMs));

    m_home.Write("tessaro.ini", "[Tessaro]\r\n[Printer1\r\n");
    ASSERT_TRUE(WaitUntil([this] { return !Reports().empty(); }, kGenerousWaitMs));
    EXPECT_NE(Reports()[0].find("tessaro.ini: "), std::string::npos);
    EXPECT_NE(Reports()[0].find("no section, key or comment: [Printer1"), std::string::npos) << Reports()[0];
    EXPECT_EQ(2, m_manager.GetDeviceCount());
    // The broken file was not taken in: the configuration still has both printers.
    EXPECT_EQ(2, m_config.GetDeviceNames().GetCount());

    // Printer1 becomes a type that gets no controller, Printer2 goes.
    m_home.Write("tessaro.ini",
                 "[Tessaro]\r\n[Printer1]\r\nPrinterType=2\r\nPhysical=X\r\nPortType=1\r\n"
                 "PortName=127.0.0.1:9100\r\n");
    ASSERT_TRUE(WaitUntil([this] { return Summaries().size() == 2; }, kGenerousWaitMs));
    EXPECT_FALSE(m_manager.IsExists("Printer2"));
    ASSERT_EQ(2u, Reports().size());
    EXPECT_EQ(0u, Reports()[1].rfind("Printer1: Printer1 in tessaro.ini is refused", 0)) << Reports()[1];
    EXPECT_EQ(1, m_manager.GetDeviceType("Printer1"));
    EXPECT_EQ(Summaries(), (std::vector<std::string>{"tessaro.ini applied: added Printer2",
                                                     "tessaro.ini applied: removed Printer2"}));
}

TEST_F(CIniReloaderTest, TheProgramsOwnSaveAppliesNothingAndDoesNotLoop)
{
    // The printer setting dialog's path: the manager first, then the configuration, which saves.
    const XStringA printer2 = "Printer2|1|Y|1|127.0.0.1:9101";
    ASSERT_TRUE(m_manager.AddDevice(printer2));
    ASSERT_TRUE(m_config.SaveDevice(printer2));
    const std::string saved = TempFolder::Read(m_home.File("tessaro.ini"));
    ASSERT_TRUE(WaitUntil([this] { return m_reloader.GetReloadCount() >= 1 && !Summaries().empty(); },
                          kGenerousWaitMs));

    EXPECT_EQ(Summaries(), std::vector<std::string>{""});
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(2, m_manager.GetDeviceCount());
    // Nothing was written back, so nothing is read again however long one waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * CIniReloader::kMaxDelayMs));
    EXPECT_EQ(1, m_reloader.GetReloadCount());
    EXPECT_EQ(saved, TempFolder::Read(m_home.File("tessaro.ini")));
}

TEST_F(CIniReloaderTest, ARemovedFileIsReportedAndTheRunningPrintersStay)
{
    std::remove(m_home.File("tessaro.ini").c_str());
    ASSERT_TRUE(WaitUntil([this] { return !Reports().empty(); }, kGenerousWaitMs));
    EXPECT_NE(Reports()[0].find("cannot be read; the running printers are kept"), std::string::npos)
        << Reports()[0];
    EXPECT_TRUE(m_manager.IsExists("Printer1"));
}

}  // namespace
