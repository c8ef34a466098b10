#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "CLabelPrinterEmulator.h"
#include "CPortFacade.h"
#include "CPortListMng.h"
#include "CPortUsb.h"
#include "CZPNQueue.h"
#include "NetPortFixture.h"
#include "TraceCapture.h"
#include "UsbTreeTest.h"

namespace {

constexpr int kWait = 10000;
const std::string kStatusQuery = "^cu\r\n";

// USB printers on a fake sysfs tree whose nodes lead to label printer emulators on pseudo-terminals.
class CPortUsbTest : public UsbTreeTest
{
protected:
    void SetUp() override
    {
        UsbTreeTest::SetUp();
        ASSERT_TRUE(m_printer.StartPty()) << m_printer.GetLastError().GetBuffer();
        m_tree.Plug(0, "fa5e", "0a40", "SN-0001", m_printer.GetPtyPath().GetBuffer());
    }
    void TearDown() override
    {
        if (m_nId != 0) {
            m_registry.ClosePort(m_nId);
            m_registry.Remove(m_nId);
        }
        CPortListMng::ReleaseIfEmpty();
        UsbTreeTest::TearDown();
    }

    // Creates and opens the port of the name as a printer driver does, with the read thread.
    int Open(const char* pszName)
    {
        m_nId = m_registry.Create(kPortTypeUsb, pszName);
        if (m_nId == 0) return 0;
        m_registry.SetConnectMode(m_nId, kConnectModePrinter);
        m_registry.SetUseReadThread(m_nId, true);
        m_registry.SetUseOverlappedIO(m_nId, true);
        return m_registry.OpenPort(m_nId);
    }
    std::shared_ptr<CPortUsb> Port()
    {
        return std::dynamic_pointer_cast<CPortUsb>(m_registry.SetObject(m_nId, ""));
    }
    int Write(const std::string& bytes)
    {
        return m_registry.Write(m_nId, Bytes(bytes), static_cast<int>(bytes.size()));
    }
    // The status byte the printer answers, -1 when none came. The wait is generous (the read ends
    // when the byte is there), so that a slow machine does not fail the test.
    int QueryStatus()
    {
        m_registry.Clear(m_nId);
        if (Write(kStatusQuery) != static_cast<int>(kStatusQuery.size())) return -1;
        CZPNQueue answer;
        if (m_registry.Read(m_nId, answer, 1, kWait) < 1 || answer.GetLength() < 1) return -1;
        return answer.GetData()[0];
    }

    CLabelPrinterEmulator m_printer;
    CPortListMng& m_registry = CPortListMng::GetInstance();
    int m_nId = 0;
};

TEST_F(CPortUsbTest, APrinterIsReachedByEveryNameForm)
{
    const std::string node = m_tree.Node(0);
    const char* names[] = {"USB01:", "usb", "pid_0a40", "0A40", "VL-420", "SN-0001", node.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        m_printer.ClearRecorded();
        CPortFacade facade;
        ASSERT_TRUE(facade.Open(name, kPortTypeUsb, true, true));
        const std::string job = std::string("job for ") + name;
        EXPECT_EQ(static_cast<int>(job.size()),
                  m_registry.Write(facade.GetPortId(), Bytes(job), static_cast<int>(job.size())));
        EXPECT_TRUE(m_printer.WaitForRecorded(job.size(), kWait));
        EXPECT_EQ(job, m_printer.GetRecorded());
    }

    // Names that pick no printer make a port that does not open.
    for (const char* name : {"USB:", "USB0:", "pid_0a41", "VM-40", "SN-0002"}) {
        SCOPED_TRACE(name);
        CPortListMng::ReleaseIfEmpty();
        TraceCapture traces(kFirstPortId);
        CPortFacade facade;
        EXPECT_FALSE(facade.Open(name, kPortTypeUsb, true, true));
        EXPECT_EQ(1, traces.Count("<ERROR> -port is INVALID_HANDLE_VALUE")) << traces.Text();
        EXPECT_EQ(0, m_registry.GetPortCount());
    }
}

// A job runs into an unplugged printer: the write in progress ends, the port goes off-line by itself,
// comes back on-line when the printer is plugged in again, and the rest of the job then arrives.
TEST_F(CPortUsbTest, UnplugAndReplugWhileAJobRuns)
{
    TraceCapture traces(kFirstPortId);
    ASSERT_EQ(1, Open("USB01:"));
    m_printer.SetStatus(0x04);
    EXPECT_EQ(0x04, QueryStatus());

    // The printer stops taking data, so the job's write waits for room when the printer goes away.
    const std::string job = JobBytes(1 << 20);
    m_printer.SetReading(false);
    int nFirst = -1;
    std::thread writer([&] { nFirst = Write(job); });
    ASSERT_TRUE(
        WaitUntil([&] { return traces.Count("call WriteFile") > traces.Count("-USB Write("); }, kWait));
    m_tree.Unplug(0);
    writer.join();
    ASSERT_TRUE(WaitUntil([&] { return !m_registry.IsConnected(m_nId); }, kWait));
    EXPECT_EQ(1, traces.Count("********************************** usb disconnect"));
    EXPECT_GE(nFirst, 0);
    EXPECT_LT(nFirst, static_cast<int>(job.size()));
    EXPECT_EQ(0, Write("lost")) << "nothing is written while the printer is away";
    EXPECT_GE(traces.Count("<ERROR> disconnect in write"), 2) << "the cut job's write, and this one";

    m_tree.Plug(0, "fa5e", "0a40", "SN-0001", m_printer.GetPtyPath().GetBuffer());
    ASSERT_TRUE(WaitUntil([&] { return m_registry.IsConnected(m_nId); }, kWait));
    EXPECT_EQ(1, traces.Count("**********************************  usb connect"));
    m_printer.SetReading(true);
    const std::string rest = job.substr(static_cast<size_t>(nFirst));
    EXPECT_EQ(static_cast<int>(rest.size()), Write(rest));
    ASSERT_TRUE(m_printer.WaitForRecorded(job.size(), kWait));
    EXPECT_EQ(job, m_printer.GetRecorded());
    EXPECT_EQ(0x04, QueryStatus());
}

// A printer named by its serial is found again when it is plugged into another socket; another
// printer of the same model stays out of it.
TEST_F(CPortUsbTest, TheSerialFormFollowsThePrinterToAnotherNode)
{
    CLabelPrinterEmulator other;
    ASSERT_TRUE(other.StartPty());
    m_tree.Plug(1, "fa5e", "0a40", "SN-0002", other.GetPtyPath().GetBuffer());
    ASSERT_EQ(1, Open("SN-0001"));

    m_tree.Unplug(0);
    ASSERT_TRUE(WaitUntil([&] { return !m_registry.IsConnected(m_nId); }, kWait));
    m_tree.Plug(5, "fa5e", "0a40", "SN-0001", m_printer.GetPtyPath().GetBuffer());
    ASSERT_TRUE(WaitUntil([&] { return m_registry.IsConnected(m_nId); }, kWait));
    EXPECT_EQ(m_tree.Node(5), Port()->GetDevicePath().GetBuffer());

    EXPECT_EQ(10, Write("after move"));
    EXPECT_TRUE(m_printer.WaitForRecorded(10, kWait));
    EXPECT_EQ("after move", m_printer.GetRecorded());
    EXPECT_EQ(0u, other.GetRecordedLength());
}

// A printer that stops taking data: each block is given up after its time limit, and the write ends
// once the printer has taken nothing for the port's stall limit; what was taken arrives intact.
TEST_F(CPortUsbTest, AWriteThePrinterDoesNotTakeTimesOut)
{
    TraceCapture traces(kFirstPortId);
    ASSERT_EQ(1, Open("USB01:"));
    Port()->SetWriteTimeLimit(0, 200);
    Port()->SetWriteStallLimit(600);
    m_printer.SetReading(false);
    const std::string job = JobBytes(1 << 20);
    const int nWritten = Write(job);
    EXPECT_LT(nWritten, static_cast<int>(job.size()));
    EXPECT_GE(traces.Count("<ERROR> timeout error"), 1);
    EXPECT_TRUE(m_registry.IsConnected(m_nId));

    m_printer.SetReading(true);
    ASSERT_TRUE(m_printer.WaitForRecorded(static_cast<size_t>(nWritten), kWait));
    EXPECT_EQ(job.substr(0, static_cast<size_t>(nWritten)), m_printer.GetRecorded());
}

}  // namespace
