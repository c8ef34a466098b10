// A job printed end to end through a serial port: the printer's ini section and the "Devices" section
// name a COM port on the label printer emulator's pseudo-terminal, the label printer controller runs the
// job, and the emulator records the label.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CDeviceInfo.h"
#include "CDosDeviceMap.h"
#include "CLabelPrinterController.h"
#include "CRequestResultStore.h"
#include "CWebPrintData.h"
#include "IMessageSink.h"
#include "LinePortFixture.h"
#include "ResultCode.h"
#include "TempFolder.h"
#include "TextConversion.h"
#include "XIniFile.h"

namespace {

constexpr int kWaitMs = 30000;

class NoMessages : public IMessageSink
{
public:
    void ShowMessage(const XStringA& deviceName, const XStringA& text) override
    {
        ADD_FAILURE() << deviceName.GetBuffer() << ": " << text.GetBuffer();
    }
};

// The printer definition of an ini section, as the configuration gives it to the device manager.
std::unique_ptr<CDeviceInfo> DeviceOfSection(const XIniFile& ini, const XStringA& strSection)
{
    int nPrinterType = 0;
    int nPortType = 0;
    ini.GetInt(strSection, "PrinterType", nPrinterType);
    ini.GetInt(strSection, "PortType", nPortType);
    return CDeviceInfo::Parse(
        CDeviceInfo::MakeDeviceText(strSection, nPrinterType, ini.GetString(strSection, "Physical", ""),
                                    nPortType, ini.GetString(strSection, "PortName", "")));
}

TEST(SerialPrintTest, JobFromTheIniSectionPrintsThroughTheSerialPort)
{
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    CLabelPrinterEmulator emulator;
    ASSERT_TRUE(emulator.StartPty()) << emulator.GetLastError().GetBuffer();

    TempFolder home;
    const std::string strIni =
        "[Tessaro]\r\nListenPort=18080\r\n"
        "[Devices]\r\nCOM9=" +
        std::string(emulator.GetPtyPath().GetBuffer()) +
        "\r\n"
        "[Printer1]\r\nPrinterType=1\r\nPhysical=VL-420\r\nPortType=32\r\n"
        "PortName=COM9:115200:8:N:0:N\r\n";
    XIniFile ini;
    ASSERT_TRUE(ini.OpenPath(home.Write("tessaro.ini", strIni).c_str()));
    IniSection devices;
    ASSERT_TRUE(ini.GetSection(CDosDeviceMap::kSectionName, devices));
    CDosDeviceMap::GetInstance()->SetEntries(devices);
    const std::unique_ptr<CDeviceInfo> pDevice = DeviceOfSection(ini, "Printer1");
    ASSERT_NE(nullptr, pDevice);

    CRequestResultStore store;
    NoMessages sink;
    {
        CLabelPrinterController controller(store, sink);
        controller.SetDeviceInfo(*pDevice);
        std::unique_ptr<CWebPrintData> job =
            CWebPrintData::Create("Printer1",
                                  "{\"id\":21,\"mode\":1,\"functions\":{"
                                  "\"f0\":{\"ClearBuffer\":[]},"
                                  "\"f1\":{\"PrintDeviceFont\":[10,20,3,1,1,0,1,\"Serial\"]},"
                                  "\"f2\":{\"Prints\":[1,1]}}}");
        ASSERT_NE(nullptr, job);
        const XStringA strResponseId = job->GetResponseId();
        XStringA strRequestId;
        strRequestId.Format("%d", job->GetRequestId());
        store.Register("Printer1", strRequestId, strResponseId);
        controller.AddJob(std::move(job));
        XStringA strAnswer;
        EXPECT_EQ(kResultSuccess, store.WaitForCompletion(strResponseId, kWaitMs, strAnswer))
            << strAnswer.GetBuffer();
        const std::string strLabel = "CB\r\nT10,20,3,1,1,0,0,N,B,F,'Serial'\r\nP1,1\r\n";
        ASSERT_TRUE(emulator.WaitForRecorded(strLabel.size(), kWaitMs));
        EXPECT_EQ(strLabel, emulator.GetRecorded());
        EXPECT_GE(emulator.GetStatusQueryCount(), 1);
        EXPECT_EQ(1, emulator.GetModelQueryCount());
    }
    CDosDeviceMap::GetInstance()->SetEntries(IniSection{});
}

}  // namespace
