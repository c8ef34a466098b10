#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "CLabelPrinterEmulator.h"
#include "CPortNet.h"
#include "NetPortFixture.h"
#include "TraceCapture.h"

namespace {

constexpr int kKey = 171;

TEST(CPortNetNameTest, PortNamesGiveAddressAndTcpPort)
{
    struct Case
    {
        const char* name;
        bool bValid;
        int nTcpPort;
    };
    const Case cases[] = {
        {"192.168.0.10", true, 9100},
        {"192.168.0.10:6101", true, 6101},
        {"192.168.0.10:abc", true, 9100},
        {"192.168.0.10::6102", true, 6102},
        {"192.168.0.300", false, 9100},
        {"10.0.0", false, 9100},
        {"10.0.0.1.2", false, 9100},
        {"a.b.c.d", false, 9100},
        {"10..0.1", false, 9100},
        {"10.0.0.1:0", false, 0},
        {"10.0.0.1:70000", false, 70000},
        {"10.0.0.1:-", false, 0},
        {":::", false, 9100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture traces(kKey);
        CPortNet port;
        port.SetPortId(kKey);
        EXPECT_EQ(c.bValid, port.CreateDeviceOption(kPortTypeNet, c.name));
        EXPECT_EQ(c.nTcpPort, port.GetTcpPort());
        EXPECT_EQ(c.bValid ? 0 : 1, traces.Count(std::string("<ERROR> Invalid port name : ") + c.name));
    }
    CPortNet port;
    EXPECT_FALSE(port.CreateDeviceOption(kPortTypeNet, ""));
}

class CPortNetTest : public EmulatorFixture
{
protected:
    void SetUp() override
    {
        m_emulator.SetStatus(0x00);
        EmulatorFixture::SetUp();
        if (HasFatalFailure()) return;
        Prepare(m_port);
    }

    // A port on the emulator whose echo requests the test controls and that sends no idle probes, so
    // that the record holds exactly the bytes written. Open marks device 0, as the port manager does.
    void Prepare(CPortNet& port)
    {
        port.SetPortId(kKey);
        port.SetPingHelper(m_pPing);
        port.SetUseWriteNullByte(false);
        ASSERT_TRUE(port.CreateDeviceOption(kPortTypeNet, m_emulator.GetPortName()));
    }
    bool Open(CPortNet& port)
    {
        if (!port.OpenPort()) return false;
        port.SetDeviceUsed(true);
        return true;
    }
    std::string Recorded() const { return m_emulator.GetRecorded(); }

    CPortNet m_port;
};

TEST_F(CPortNetTest, WritesJobsAndReadsStatusAnswers)
{
    ASSERT_TRUE(Open(m_port));
    EXPECT_TRUE(m_port.IsConnected());
    m_emulator.SetStatus(0x42);
    const std::string strQuery = "^cu\r\n";
    ASSERT_EQ(5, m_port.Write(Bytes(strQuery), 5));
    unsigned char status = 0;
    ASSERT_EQ(1, m_port.Read(&status, 1, 30000));
    EXPECT_EQ(0x42, status);

    const std::string strJob = "SS10\r\nP1,1\r\n";
    ASSERT_EQ(static_cast<int>(strJob.size()), m_port.Write(Bytes(strJob), static_cast<int>(strJob.size())));
    ASSERT_TRUE(m_emulator.WaitForRecorded(strJob.size(), 5000));
    EXPECT_EQ(strJob, Recorded());
    EXPECT_EQ(1, m_emulator.GetAcceptedCount());
    m_port.ClosePort();
    EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, 5000));
}

TEST_F(CPortNetTest, RefusedConnectionFailsTheOpen)
{
    TraceCapture traces(kKey);
    m_emulator.Stop();  // nobody listens on the port any more
    EXPECT_FALSE(m_port.OpenPort());
    EXPECT_FALSE(m_port.IsConnected());
    EXPECT_EQ(1, traces.Count("<ERROR> FD_ISSET return fail"));
    EXPECT_EQ(1, traces.Count("<ERROR> -fail to connected. retry(1)"));
    m_port.ClosePort();
}

// A printer that accepts and closes at once gets one more connect a second later.
TEST_F(CPortNetTest, PrinterClosingRightAfterConnectGetsASecondCall)
{
    struct Case
    {
        const char* name;
        CLabelPrinterEmulator::AcceptMode secondMode;
        bool bOpens;
    };
    const Case cases[] = {
        {"served on the second call", CLabelPrinterEmulator::AcceptMode::Accept, true},
        {"refused on the second call", CLabelPrinterEmulator::AcceptMode::Refuse, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture traces(kKey);
        CLabelPrinterEmulator emulator;
        ASSERT_TRUE(emulator.Start());
        emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::CloseAtOnce);
        CPortNet port;
        port.SetPortId(kKey);
        port.SetPingHelper(m_pPing);
        port.CreateDeviceOption(kPortTypeNet, emulator.GetPortName());
        std::thread printer([&] {
            if (emulator.WaitForAccepted(1, 5000)) emulator.SetAcceptMode(c.secondMode);
        });
        EXPECT_EQ(c.bOpens, port.OpenPort());
        printer.join();
        EXPECT_EQ(1, traces.Count("second call"));
        EXPECT_EQ(c.bOpens ? 0 : 1, traces.Count("-fail to connected. retry(1)"));
        if (c.bOpens) {
            // The kernel completes the connect before the emulator's accept runs: wait for it.
            EXPECT_TRUE(emulator.WaitForAccepted(2, 5000));
            EXPECT_TRUE(emulator.WaitForOpenConnections(1, 5000));
            EXPECT_EQ(2, emulator.GetAcceptedCount());
        }
        port.ClosePort();
    }
}

TEST_F(CPortNetTest, ReadThreadReconnectsAfterThePrinterClosedTheConnection)
{
    TraceCapture traces(kKey);
    ASSERT_TRUE(Open(m_port));
    const std::string strFirst = "FIRST JOB\r\n";
    ASSERT_EQ(11, m_port.Write(Bytes(strFirst), 11));
    ASSERT_TRUE(m_emulator.WaitForRecorded(11, 5000));

    m_emulator.CloseConnections();
    ASSERT_TRUE(
        WaitUntil([&] { return traces.Count("Socket reopen success. power status on-line") == 1; }, 15000))
        << traces.Text();
    EXPECT_EQ(1, traces.Count("Socket is close and sleep"));
    EXPECT_TRUE(m_emulator.WaitForAccepted(2, 5000));
    EXPECT_EQ(2, m_emulator.GetAcceptedCount());
    EXPECT_TRUE(m_port.IsConnected());

    const std::string strSecond = "SECOND JOB\r\n";
    ASSERT_EQ(12, m_port.Write(Bytes(strSecond), 12));
    ASSERT_TRUE(WaitUntil([&] { return Recorded() == strFirst + strSecond; }, 5000)) << Recorded();
    m_port.ClosePort();
}

// The printer stops reading: the writes fill the buffers, wait for room, and once the printer reads
// again every byte arrives once and in order, with no idle probe inside the job.
TEST_F(CPortNetTest, FullBufferWritesResumeWithEveryByteOnceInOrder)
{
    CLabelPrinterEmulator emulator;
    emulator.SetReceiveBufferSize(4096);
    emulator.SetRecordInMemory(true);
    ASSERT_TRUE(emulator.Start());
    TraceCapture traces(kKey);
    CPortNet port;
    port.SetPortId(kKey);
    port.SetPingHelper(m_pPing);
    port.CreateDeviceOption(kPortTypeNet, emulator.GetPortName());
    ASSERT_TRUE(Open(port));

    emulator.SetReading(false);
    const std::string strJob = JobBytes(8u << 20);
    int nWritten = -1;
    std::thread writer([&] { nWritten = port.Write(Bytes(strJob), static_cast<int>(strJob.size())); });
    EXPECT_TRUE(WaitUntil([&] { return traces.Count("FD_WRITE timeout(100)") >= 3; }, 20000));
    emulator.SetReading(true);
    writer.join();

    EXPECT_EQ(static_cast<int>(strJob.size()), nWritten);
    ASSERT_TRUE(emulator.WaitForRecorded(strJob.size(), 20000));
    ASSERT_TRUE(WaitUntil([&] { return TrimProbes(emulator.GetRecorded()).size() >= strJob.size(); }, 5000));
    EXPECT_TRUE(TrimProbes(emulator.GetRecorded()) == strJob) << "the record differs from the job";
    EXPECT_GE(traces.Count("write buffer is full : currentTime"), 1);
    EXPECT_TRUE(port.IsConnected());
    port.ClosePort();
}

TEST_F(CPortNetTest, ClosingThePortEndsAWriteWaitingForRoom)
{
    TraceCapture traces(kKey);
    m_emulator.SetReading(false);
    ASSERT_TRUE(Open(m_port));
    const std::string strJob = JobBytes(8u << 20);
    int nWritten = -1;
    std::thread writer([&] { nWritten = m_port.Write(Bytes(strJob), static_cast<int>(strJob.size())); });
    EXPECT_TRUE(WaitUntil([&] { return traces.Count("FD_WRITE timeout(100)") >= 1; }, 20000));
    m_port.ClosePort();
    writer.join();
    EXPECT_GT(nWritten, 0);
    EXPECT_LT(nWritten, static_cast<int>(strJob.size()));
}

TEST_F(CPortNetTest, PrinterThatStopsAnsweringPingsGoesOffLineAndReconnectsWhenBack)
{
    TraceCapture traces(kKey);
    ASSERT_TRUE(Open(m_port));
    ASSERT_TRUE(WaitUntil([&] { return m_pPing->m_nPings >= 1; }, 5000));

    m_pPing->m_bAnswer = false;
    ASSERT_TRUE(WaitUntil([&] { return !m_port.IsConnected(); }, 10000));
    // Each round that finds the printer gone tries three times at once, and the next round again.
    const int nPingsOff = m_pPing->m_nPings;
    ASSERT_TRUE(WaitUntil([&] { return m_pPing->m_nPings >= nPingsOff + 3; }, 5000));
    const std::string strText = traces.Text();
    for (const char* line : {"<ERROR> 1 ping check fail", "<ERROR> 2 ping check fail",
                             "<ERROR> 3 ping check fail", "<ERROR> Ping fail.", "power status off-line"}) {
        EXPECT_NE(std::string::npos, strText.find(line)) << line;
    }
    EXPECT_EQ(0, traces.Count("4 ping check fail"));
    const std::string strJob = "JOB\r\n";
    EXPECT_EQ(0, m_port.Write(Bytes(strJob), 5));
    EXPECT_GE(traces.Count("<ERROR> m_bIsAlive fail"), 1);

    m_pPing->m_bAnswer = true;
    ASSERT_TRUE(WaitUntil([&] { return m_port.IsConnected(); }, 15000));
    EXPECT_EQ(1, traces.Count("Socket reopen success. power status on-line"));
    EXPECT_TRUE(m_emulator.WaitForAccepted(2, 5000));
    EXPECT_EQ(2, m_emulator.GetAcceptedCount());
    EXPECT_EQ(5, m_port.Write(Bytes(strJob), 5));
    EXPECT_TRUE(WaitUntil([&] { return Recorded() == strJob; }, 5000)) << Recorded();
    m_port.ClosePort();
}

TEST_F(CPortNetTest, IdleLineGetsAZeroByteProbeUnlessSwitchedOff)
{
    for (bool bProbe : {true, false}) {
        SCOPED_TRACE(bProbe ? "probe on" : "probe off");
        m_emulator.ClearRecorded();
        CPortNet port;
        Prepare(port);
        port.SetUseWriteNullByte(bProbe);
        ASSERT_TRUE(Open(port));
        if (bProbe) {
            EXPECT_TRUE(m_emulator.WaitForRecorded(2, 5000));
            EXPECT_EQ(std::string(m_emulator.GetRecordedLength(), '\0'), m_emulator.GetRecorded());
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            EXPECT_EQ(0u, m_emulator.GetRecordedLength());
        }
        port.ClosePort();
    }
}

// Real echo requests to 127.0.0.1 keep the port on-line; where this system opens no ICMP socket the
// port trusts its connection and says so once.
TEST_F(CPortNetTest, RealPingsKeepALocalPrinterOnLine)
{
    TraceCapture traces(kKey);
    CPortNet port;
    Prepare(port);
    port.SetPingHelper(std::make_shared<CIcmpHelper>());
    ASSERT_TRUE(Open(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(port.IsConnected());
    EXPECT_EQ(0, traces.Count("ping check fail"));
    if (CIcmpHelper::GetSocketKind() == CIcmpHelper::kKindNone) {
        std::printf("note: no ICMP socket here; the port ran without its ping check\n");
        EXPECT_EQ(1, traces.Count("no ICMP echo on this system"));
    }
    port.ClosePort();
}

}  // namespace
