// The printer setting operations against the label printer emulator, with the running service wired as
// the program wires it: the model question over TCP and over a serial pseudo-terminal, the sample label
// printed with settings that were never saved, and the refusals of a save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CDosDeviceMap.h"
#include "CLabelModelQuery.h"
#include "CLabelPrinterControllerFactory.h"
#include "CLabelPrinterEmulator.h"
#include "COstraServerConfig.h"
#include "CPrinterSetup.h"
#include "CTraceMessageSink.h"
#include "CZPNDeviceList.h"
#include "OstraServerService.h"
#include "PortTypeCodes.h"
#include "ProgramLocation.h"
#include "TempFolder.h"
#include "TextConversion.h"
#include "WaitUntil.h"

namespace {

constexpr int kWaitMs = 30000;
constexpr const char* kSerialNode = "COM9";
// A pseudo-terminal has no modem lines to wait on.
constexpr int kFlowNone = 2;

class CPrinterSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetSystemCodePage("CP1252"));
        XStringAList& vendors = CZPNDeviceList::GetInstance()->GetVendorFilter();
        if (vendors.Find(CZPNDeviceList::kLabelVendor) < 0) vendors.Add(CZPNDeviceList::kLabelVendor);
        ASSERT_TRUE(m_emulator.Start()) << m_emulator.GetLastError().GetBuffer();
        m_home.Write(COstraServerConfig::kIniFileName,
                     std::string("[Tessaro]\nListenPort=18080\n\n[Printer1]\nPrinterType=1\nPhysical=VL-420\n"
                                 "PortType=2\nPortName=") +
                         m_emulator.GetPortName().GetBuffer() + "\n");
        SetProgramHome(m_home.Path().c_str());
        ASSERT_TRUE(m_config.Load());
        OstraServerService* service = OstraServerService::GetInstance();
        m_pFactory = std::make_unique<CLabelPrinterControllerFactory>(service->GetResultStore(), m_sink);
        service->Attach(m_config, m_pFactory.get());
        service->SetModelQuery(&m_query);
        service->InitDevices();
    }
    void TearDown() override
    {
        OstraServerService::ReleaseInstance();
        m_pFactory.reset();
    }
    CPrinterSetup Operations() { return CPrinterSetup(*OstraServerService::GetInstance()); }
    CPrinterSetup::Printer OnEmulator(const char* logicalName, const char* model) const
    {
        return {logicalName, model, kPortTypeNet, m_emulator.GetPortName()};
    }
    std::string ReadIni() const { return TempFolder::Read(m_home.File(COstraServerConfig::kIniFileName)); }

    CLabelPrinterEmulator m_emulator;
    TempFolder m_home;
    COstraServerConfig m_config;
    CTraceMessageSink m_sink;
    CLabelModelQuery m_query;
    std::unique_ptr<IDeviceControllerFactory> m_pFactory;
};

TEST_F(CPrinterSetupTest, ModelQueryOverTcp)
{
    const struct
    {
        const char* name;
        const char* model;  // the emulator's answer; null: it refuses the connection
        CPrinterSetup::Result expected;
    } cases[] = {
        {"catalogued label printer", "VL-420", CPrinterSetup::Result::kDone},
        {"catalogued display", "VD-220 Display", CPrinterSetup::Result::kDone},
        {"not in the catalogue", "QQ-1", CPrinterSetup::Result::kUnknownModel},
        {"no answer", "", CPrinterSetup::Result::kUnknownModel},
        {"refused", nullptr, CPrinterSetup::Result::kNotReachable},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.model != nullptr) {
            m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Accept);
            m_emulator.SetModelAnswer(std::string(row.model) + (row.model[0] != 0 ? "\r\n" : ""));
        } else {
            m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
        }
        XStringA model = "stale";
        EXPECT_EQ(row.expected, Operations().QueryModel(kPortTypeNet, m_emulator.GetPortName(), model));
        EXPECT_EQ(row.expected == CPrinterSetup::Result::kDone ? XStringA(row.model) : XStringA("stale"),
                  model);
    }
    // Nothing but the question reaches the printer.
    EXPECT_EQ(0, m_emulator.GetStatusQueryCount());

    OstraServerService::GetInstance()->SetModelQuery(nullptr);
    XStringA model;
    EXPECT_EQ(CPrinterSetup::Result::kNotReachable,
              Operations().QueryModel(kPortTypeNet, m_emulator.GetPortName(), model));
}

// On a serial port the question goes through the driver's opening of the port (open, close, open).
TEST_F(CPrinterSetupTest, ModelQueryOverASerialPort)
{
    CLabelPrinterEmulator serial;
    ASSERT_TRUE(serial.StartPty()) << serial.GetLastError().GetBuffer();
    ASSERT_TRUE(CDosDeviceMap::GetInstance()->SetEntry(kSerialNode, serial.GetPtyPath()));
    serial.SetModel("VM-30");
    XStringA model;
    EXPECT_EQ(CPrinterSetup::Result::kDone,
              Operations().QueryModel(
                  kPortTypeSerial, CPrinterSetup::MakeSerialPortName(kSerialNode, 115200, 8, 0, 0, kFlowNone),
                  model));
    EXPECT_EQ(XStringA("VM-30"), model);
    EXPECT_EQ(1, serial.GetModelQueryCount());
    CDosDeviceMap::GetInstance()->SetEntries(IniSection{});
}

TEST_F(CPrinterSetupTest, TestPrintUsesUnsavedSettingsAndSavesNothing)
{
    const std::string iniBefore = ReadIni();
    EXPECT_EQ(CPrinterSetup::Result::kDone, Operations().TestPrint(OnEmulator("Trial", "VL-420")));
    // The sample label ends with its print command.
    EXPECT_TRUE(
        WaitUntil([this] { return m_emulator.GetRecorded().find("P1,1") != std::string::npos; }, kWaitMs));
    EXPECT_EQ(iniBefore, ReadIni());
    EXPECT_EQ(1, OstraServerService::GetInstance()->GetDeviceManager().GetDeviceCount());

    // A display prints nothing; a printer that does not answer is not reachable.
    m_emulator.ClearRecorded();
    EXPECT_EQ(CPrinterSetup::Result::kNotAPrinter,
              Operations().TestPrint(OnEmulator("Trial", "VD-220 Display")));
    EXPECT_EQ(CPrinterSetup::Result::kNotAPrinter, Operations().TestPrint(OnEmulator("Trial", "QQ-1")));
    EXPECT_TRUE(m_emulator.GetRecorded().empty());
    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
    EXPECT_EQ(CPrinterSetup::Result::kNotReachable, Operations().TestPrint(OnEmulator("Trial", "VL-420")));
}

TEST_F(CPrinterSetupTest, SaveRefusesATakenNameAndADeviceWithoutController)
{
    const std::string iniBefore = ReadIni();
    EXPECT_EQ(CPrinterSetup::Result::kNameTaken,
              Operations().SavePrinter(OnEmulator("Printer1", "VL-420"), ""));
    EXPECT_EQ(CPrinterSetup::Result::kNameTaken,
              Operations().SavePrinter(OnEmulator("Printer1", "VL-420"), "Other"));
    // A receipt printer gets no controller, so it is not saved either.
    EXPECT_EQ(CPrinterSetup::Result::kRefused, Operations().SavePrinter(OnEmulator("Till", "VR-80"), ""));
    EXPECT_EQ(iniBefore, ReadIni());

    EXPECT_EQ(CPrinterSetup::Result::kDone,
              Operations().SavePrinter(OnEmulator("Printer1", "VL-420"), "Printer1"));
    EXPECT_EQ(CPrinterSetup::Result::kDone,
              Operations().SavePrinter(OnEmulator("Shelf", "VL-420"), "Printer1"));
    EXPECT_EQ(1, m_config.GetDeviceNames().GetCount());
    EXPECT_TRUE(OstraServerService::GetInstance()->GetDeviceManager().IsExists("Shelf"));
}

}  // namespace
