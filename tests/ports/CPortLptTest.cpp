#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "CPortLpt.h"
#include "LinePortFixture.h"
#include "NetPortFixture.h"
#include "TraceCapture.h"

namespace {

constexpr int kKey = 191;

TEST(CPortLptNameTest, OnlyLptNamesWithoutFieldsAreTaken)
{
    struct Case
    {
        const char* portName;
        bool bValid;
        const char* trace;  // the error line of a refused name, "" for none
    };
    const Case cases[] = {
        {"LPT1", true, ""},
        {"lpt2", true, ""},
        {"COM1", false, ""},
        {"", false, ""},
        {"LPT", false, "is no LPT device name"},
        {"LPT0", false, "is no LPT device name"},
        {"LPT255", false, "is no LPT device name"},
        {"LPTX", false, "is no LPT device name"},
        {"LPT1:9600", false, "a parallel port takes no fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portName);
        TraceCapture traces(kKey);
        CPortLpt port;
        port.SetPortId(kKey);
        EXPECT_EQ(c.bValid, port.CreateDeviceOption(kPortTypeParallel, c.portName));
        if (c.trace[0] != '\0') EXPECT_EQ(1, traces.Count(c.trace)) << traces.Text();
        if (c.bValid) EXPECT_EQ(3000, port.GetTimeouts().nWriteConstant);
    }
}

class CPortLptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_printer.IsStarted());
        m_port.SetPortId(kKey);
        m_port.SetStatusReader([this](unsigned* pnStatus) { return m_status.Read(pnStatus); });
        ASSERT_TRUE(m_port.CreateDeviceOption(kPortTypeParallel, "LPT2"));
    }
    CLabelPrinterEmulator& Emulator() { return m_printer.Emulator(); }

    PtyPrinter m_printer{"LPT2"};
    FakeLines m_status;
    CPortLpt m_port;
};

// Only the status of a printer that is selected, busy and switched off is off-line.
TEST_F(CPortLptTest, StatusByteDecidesOnline)
{
    struct Case
    {
        const char* name;
        unsigned nStatus;
        int nResult;
        bool bOnline;
    };
    const Case cases[] = {
        {"selected, busy, switched off", 0xD0, 0, false},
        {"selected, busy, off-line", 0xD8, 0, true},
        {"busy, switched off", 0x50, 0, true},
        {"selected, switched off", 0x90, 0, true},
        {"nothing set", 0x00, 0, true},
        {"paper empty", 0x84, 0, true},
        {"status unreadable", 0x00, -ENOTTY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_status.nValue = c.nStatus;
        m_status.nResult = c.nResult;
        EXPECT_EQ(c.bOnline, m_port.CheckDeviceIoControl());
    }
    TraceCapture traces(kKey);
    m_status.nResult = 0;
    m_status.nValue = 0xD0;
    EXPECT_FALSE(m_port.OpenPort());
    EXPECT_EQ(1, traces.Count("<ERROR> CheckDeviceIoControl result OFFLINE"));
    m_port.ClosePort();
}

TEST_F(CPortLptTest, WritesJobsReadsAnswersAndProbesAnIdlePrinter)
{
    TraceCapture traces(kKey);
    m_status.nValue = 0x90;
    m_port.SetUseWriteNullByte(false);
    ASSERT_TRUE(m_port.OpenPort());
    m_port.SetDeviceUsed(true);
    EXPECT_TRUE(m_port.IsConnected());
    EXPECT_EQ(1, traces.Count("-Success"));

    Emulator().SetStatus(0x37);
    ASSERT_EQ(5, m_port.Write(Bytes("^cu\r\n"), 5));
    unsigned char status = 0;
    ASSERT_EQ(1, m_port.Read(&status, 1, 30000));
    EXPECT_EQ(0x37, status);
    const std::string strJob = JobBytes(9000);
    ASSERT_EQ(static_cast<int>(strJob.size()), m_port.Write(Bytes(strJob), static_cast<int>(strJob.size())));
    ASSERT_TRUE(Emulator().WaitForRecorded(strJob.size(), 5000));
    EXPECT_EQ(strJob, Emulator().GetRecorded());

    // The status changes are noticed by the read rounds and traced once each (the first round traces
    // the state it finds).
    m_status.nValue = 0xD0;
    ASSERT_TRUE(WaitUntil([&] { return !m_port.IsConnected(); }, 5000));
    EXPECT_TRUE(m_port.IsOpen());
    m_status.nValue = 0x90;
    ASSERT_TRUE(WaitUntil([&] { return m_port.IsConnected(); }, 5000));
    EXPECT_EQ(1, traces.Count("LPT Power Status Changed : 2003"));
    EXPECT_EQ(2, traces.Count("LPT Power Status Changed : 2001"));

    // With the probe allowed, an idle printer receives single 0x00 bytes.
    m_port.SetUseWriteNullByte(true);
    ASSERT_TRUE(Emulator().WaitForRecorded(strJob.size() + 2, 5000));
    EXPECT_EQ(strJob, Emulator().GetRecorded().substr(0, strJob.size()));
    EXPECT_EQ(std::string(), TrimProbes(Emulator().GetRecorded().substr(strJob.size())));
    m_port.ClosePort();
    EXPECT_FALSE(m_port.IsOpen());
}

}  // namespace
