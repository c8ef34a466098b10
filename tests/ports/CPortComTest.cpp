#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "CPortCom.h"
#include "CPortFacade.h"
#include "CPortListMng.h"
#include "CZPNQueue.h"
#include "LinePortFixture.h"
#include "NetPortFixture.h"
#include "TempFolder.h"
#include "TraceCapture.h"

namespace {

constexpr int kKey = 181;
constexpr unsigned kLinesOn = CSerialDevice::kModemCts | CSerialDevice::kModemDsr;

TEST(CPortComNameTest, NamesGiveLineSettingsOrAreRefused)
{
    struct Case
    {
        const char* name;
        int nType;
        const char* portName;
        bool bValid;
        SerialLineSettings line;
        const char* trace;  // the error line of a refused name, "" for none
    };
    const Case cases[] = {
        {"defaults", kPortTypeSerial, "COM3", true, {115200, 8, 0, 0, 0}, ""},
        {"every field", kPortTypeSerial, "COM3:9600:7:E:2:X", true, {9600, 7, 2, 2, 1}, ""},
        {"lower-case letters and numbers",
         kPortTypeSerial,
         "com12:19200:8:s:0:n",
         true,
         {19200, 8, 4, 0, 2},
         ""},
        {"numeric parity and flow", kPortTypeSerial, "COM3:4800:8:1:0:1", true, {4800, 8, 1, 0, 1}, ""},
        {"one and a half stop bits at 5 bits",
         kPortTypeSerial,
         "COM3:1200:5:N:1",
         true,
         {1200, 5, 0, 1, 0},
         ""},
        {"Bluetooth takes only the baud rate",
         kPortTypeBluetooth,
         "COM5:9600:7:O:1:X",
         true,
         {9600, 8, 0, 0, 0},
         ""},
        {"Bluetooth ignores the other fields",
         kPortTypeBluetooth,
         "COM5:9600:zz:q:9:9:9",
         true,
         {9600, 8, 0, 0, 0},
         ""},
        // The empty field is skipped, so the parity letter lands in the data bits.
        {"empty field", kPortTypeSerial, "COM3:9600::E", false, {}, "data bits \"E\" is not valid"},
        {"non-numeric baud rate", kPortTypeSerial, "COM3:fast", false, {}, "baud rate \"FAST\" is not valid"},
        {"baud rate termios lacks",
         kPortTypeSerial,
         "COM3:12345",
         false,
         {},
         "baud rate 12345 is not supported"},
        {"Bluetooth baud rate termios lacks",
         kPortTypeBluetooth,
         "COM5:7",
         false,
         {},
         "baud rate 7 is not supported"},
        {"data bits out of range",
         kPortTypeSerial,
         "COM3:9600:9",
         false,
         {},
         "data bits 9 are not supported"},
        {"unknown parity letter", kPortTypeSerial, "COM3:9600:8:Q", false, {}, "parity \"Q\" is not valid"},
        {"parity out of range", kPortTypeSerial, "COM3:9600:8:7", false, {}, "parity 7 is not supported"},
        {"stop bits out of range",
         kPortTypeSerial,
         "COM3:9600:8:N:3",
         false,
         {},
         "stop bits 3 are not supported"},
        {"stop bits that do not fit",
         kPortTypeSerial,
         "COM3:9600:8:N:1",
         false,
         {},
         "do not go with these data bits"},
        {"unknown flow letter",
         kPortTypeSerial,
         "COM3:9600:8:N:0:Z",
         false,
         {},
         "flow control \"Z\" is not valid"},
        {"extra field", kPortTypeSerial, "COM3:9600:8:N:0:N:1", false, {}, "more than 6 fields"},
        {"huge number", kPortTypeSerial, "COM3:99999999999", false, {}, "is not valid"},
        {"no number", kPortTypeSerial, "COM", false, {}, "is no COM device name"},
        {"number out of range", kPortTypeSerial, "COM255", false, {}, "is no COM device name"},
        {"number zero", kPortTypeSerial, "COM0:9600", false, {}, "is no COM device name"},
        {"letters after COM", kPortTypeSerial, "COMX", false, {}, "is no COM device name"},
        {"not a COM name", kPortTypeSerial, "LPT1", false, {}, ""},
        {"empty name", kPortTypeSerial, "", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture traces(kKey);
        CPortCom port;
        port.SetPortId(kKey);
        port.SetPortType(c.nType);
        EXPECT_EQ(c.bValid, port.CreateDeviceOption(c.nType, c.portName));
        if (c.bValid) {
            const SerialLineSettings& line = port.GetLineSettings();
            EXPECT_EQ(c.line.nBaudRate, line.nBaudRate);
            EXPECT_EQ(c.line.nDataBits, line.nDataBits);
            EXPECT_EQ(c.line.nParity, line.nParity);
            EXPECT_EQ(c.line.nStopBits, line.nStopBits);
            EXPECT_EQ(c.line.nFlowControl, line.nFlowControl);
            EXPECT_EQ(5000, port.GetTimeouts().nWriteConstant);
            EXPECT_EQ(0, traces.Count("<ERROR>"));
        } else if (c.trace[0] != '\0') {
            EXPECT_EQ(1, traces.Count(c.trace)) << traces.Text();
        }
        // A refused name never opens, with a trace line saying why.
        if (!c.bValid) {
            EXPECT_FALSE(port.OpenPort());
            port.ClosePort();
        }
    }
}

class CPortComTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_printer.IsStarted()) << Emulator().GetLastError().GetBuffer(); }

    // A port on the emulator's pty; modem lines from m_lines.
    bool Prepare(CPortCom& port, int nType, const char* pszName)
    {
        port.SetPortId(kKey);
        port.SetPortType(nType);
        port.SetModemLineReader([this](unsigned* pnLines) { return m_lines.Read(pnLines); });
        return port.CreateDeviceOption(nType, pszName);
    }
    bool Open(CPortCom& port)
    {
        if (!port.OpenPort()) return false;
        port.SetDeviceUsed(true);
        return true;
    }
    int WriteText(CPortCom& port, const std::string& strText)
    {
        return port.Write(Bytes(strText), static_cast<int>(strText.size()));
    }
    int QueryStatus(CPortCom& port)
    {
        if (WriteText(port, "^cu\r\n") != 5) return -1;
        unsigned char status = 0;
        // Generous: the read ends when the answer is there.
        return port.Read(&status, 1, 30000) == 1 ? status : -1;
    }
    CLabelPrinterEmulator& Emulator() { return m_printer.Emulator(); }

    PtyPrinter m_printer{"COM7"};
    FakeLines m_lines;
};

TEST_F(CPortComTest, WithoutFlowControlWritesJobsAndReadsStatus)
{
    TraceCapture traces(kKey);
    CPortCom port;
    ASSERT_TRUE(Prepare(port, kPortTypeSerial, "COM7:9600:8:N:0:N"));
    ASSERT_TRUE(Open(port));
    EXPECT_TRUE(port.IsConnected());
    EXPECT_EQ(1, traces.Count("flowControl is None"));
    EXPECT_EQ(1, traces.Count("-(Serial) success"));

    Emulator().SetStatus(0x42);
    EXPECT_EQ(0x42, QueryStatus(port));
    const std::string strJob = JobBytes(20000);
    ASSERT_EQ(static_cast<int>(strJob.size()), WriteText(port, strJob));
    ASSERT_TRUE(Emulator().WaitForRecorded(strJob.size(), 10000));
    EXPECT_EQ(strJob, Emulator().GetRecorded());
    port.ClosePort();
    EXPECT_FALSE(port.IsOpen());
}

// DTR/DSR flow control: the printer is on-line while it raises CTS and DSR.
TEST_F(CPortComTest, ModemLinesDecideOnlineAndOffline)
{
    {
        // A pseudo-terminal has no modem lines: with DTR/DSR flow control it counts as off-line.
        TraceCapture traces(kKey);
        CPortCom port;
        port.SetPortId(kKey);
        ASSERT_TRUE(port.CreateDeviceOption(kPortTypeSerial, "COM7"));
        EXPECT_FALSE(port.OpenPort());
        EXPECT_EQ(1, traces.Count("<ERROR> fail GetCommModemStatus"));
        EXPECT_EQ(1, traces.Count("the line is off-line"));
        port.ClosePort();
    }
    for (unsigned nDropped : {CSerialDevice::kModemCts, CSerialDevice::kModemDsr}) {
        SCOPED_TRACE(nDropped);
        TraceCapture traces(kKey);
        CPortCom port;
        ASSERT_TRUE(Prepare(port, kPortTypeSerial, "COM7:115200"));
        m_lines.nValue = kLinesOn & ~nDropped;
        EXPECT_FALSE(port.OpenPort());
        port.ClosePort();

        m_lines.nValue = kLinesOn;
        ASSERT_TRUE(Open(port));
        EXPECT_EQ(2, traces.Count("flowControl DTR/DSR"));
        ASSERT_TRUE(WaitUntil([&] { return traces.Count("Serial On-line signal") == 1; }, 5000));

        m_lines.nValue = kLinesOn & ~nDropped;
        ASSERT_TRUE(WaitUntil([&] { return !port.IsConnected(); }, 5000));
        // A wired port stays open while off-line and answers again once the lines are back.
        EXPECT_TRUE(port.IsOpen());
        m_lines.nValue = kLinesOn;
        ASSERT_TRUE(WaitUntil([&] { return port.IsConnected(); }, 5000));
        EXPECT_EQ(1, traces.Count("Serial Off-line signal"));
        EXPECT_EQ(2, traces.Count("Serial On-line signal"));
        EXPECT_EQ(0x00, QueryStatus(port));
        port.ClosePort();
    }
}

// XON/XOFF: a printer that sent XOFF holds the line; the bytes written meanwhile wait and all arrive
// once it sends XON.
TEST_F(CPortComTest, XoffHoldsTheLineAndXonReleasesItWithNothingLost)
{
    TraceCapture traces(kKey);
    CPortCom port;
    ASSERT_TRUE(Prepare(port, kPortTypeSerial, "COM7:115200:8:N:0:X"));
    ASSERT_TRUE(Open(port));
    EXPECT_EQ(1, traces.Count("flowControl Xon/Xoff"));

    Emulator().SendUnasked("\x13");
    ASSERT_TRUE(WaitUntil([&] { return !port.IsConnected(); }, 5000));
    EXPECT_EQ(1, traces.Count("Serial Off-line signal"));

    const std::string strJob = JobBytes(3000);
    int nWritten = 0;
    std::thread writer([&] { nWritten = WriteText(port, strJob); });
    EXPECT_TRUE(port.IsOpen());
    Emulator().SendUnasked("\x11");
    writer.join();
    EXPECT_EQ(static_cast<int>(strJob.size()), nWritten);
    ASSERT_TRUE(Emulator().WaitForRecorded(strJob.size(), 10000));
    EXPECT_EQ(strJob, Emulator().GetRecorded());
    ASSERT_TRUE(WaitUntil([&] { return port.IsConnected(); }, 5000));
    port.ClosePort();
}

// A Bluetooth link whose lines drop is closed and reopened from the read thread.
TEST_F(CPortComTest, BluetoothLinkReopensAfterItsLineDrops)
{
    PtyPrinter btPrinter("COM201");
    ASSERT_TRUE(btPrinter.IsStarted());
    TraceCapture traces(kKey);
    CPortCom port;
    ASSERT_TRUE(Prepare(port, kPortTypeBluetooth, "COM201:9600:7:E:2:N"));
    EXPECT_EQ(CSerialDevice::kFlowDtrDsr, port.GetLineSettings().nFlowControl);
    m_lines.nValue = kLinesOn;
    ASSERT_TRUE(Open(port));
    EXPECT_EQ(1, traces.Count("-(Bluetooth) success"));

    m_lines.nValue = 0;
    ASSERT_TRUE(WaitUntil([&] { return !port.IsOpen(); }, 5000));
    EXPECT_FALSE(port.IsConnected());
    EXPECT_EQ(0, WriteText(port, "lost"));

    m_lines.nValue = kLinesOn;
    ASSERT_TRUE(WaitUntil([&] { return traces.Count("retry :Success") == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return port.IsConnected(); }, 10000));
    const std::string strJob = "SS10\r\nP1,1\r\n";
    ASSERT_EQ(static_cast<int>(strJob.size()), WriteText(port, strJob));
    ASSERT_TRUE(btPrinter.Emulator().WaitForRecorded(strJob.size(), 5000));
    EXPECT_EQ(strJob, btPrinter.Emulator().GetRecorded());
    port.ClosePort();
}

// The device goes away while a write waits for room: the write fails, the line goes off-line.
TEST_F(CPortComTest, DeviceVanishingDuringAWriteFailsIt)
{
    TraceCapture traces(kKey);
    CPortCom port;
    ASSERT_TRUE(Prepare(port, kPortTypeSerial, "COM7:115200:8:N:0:N"));
    ASSERT_TRUE(Open(port));
    Emulator().SetReading(false);
    const std::string strJob = JobBytes(1 << 20);
    int nWritten = -1;
    std::thread writer([&] { nWritten = WriteText(port, strJob); });
    Emulator().Stop();
    writer.join();
    EXPECT_LT(nWritten, static_cast<int>(strJob.size()));
    EXPECT_EQ(1, traces.Count("<ERROR> GetLastError() : "));
    ASSERT_TRUE(WaitUntil([&] { return !port.IsConnected(); }, 5000));
    EXPECT_EQ(1, traces.Count("Serial Off-line signal"));
    port.ClosePort();
}

TEST_F(CPortComTest, NodesThatAreNoDeviceOrBusyFailTheOpen)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        std::string strNode;
        const char* trace;
    };
    const Case cases[] = {
        {"regular file", folder.Write("ttyS9", "x"), "is failed : not a device node"},
        {"folder", folder.Path(), "Is a directory"},
        {"missing node", folder.File("ttyUSB9"), "is gone : No such file or directory"},
        {"held by another port", Emulator().GetPtyPath().GetBuffer(), "is busy"},
    };
    CPortCom holder;
    ASSERT_TRUE(Prepare(holder, kPortTypeSerial, "COM7:9600:8:N:0:N"));
    ASSERT_TRUE(Open(holder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CDosDeviceMap::GetInstance()->SetEntry("COM8", c.strNode.c_str()));
        TraceCapture traces(kKey);
        CPortCom port;
        ASSERT_TRUE(Prepare(port, kPortTypeSerial, "COM8:9600:8:N:0:N"));
        EXPECT_FALSE(port.OpenPort());
        EXPECT_EQ(1, traces.Count("port is INVALID_HANDLE_VALUE"));
        EXPECT_EQ(1, traces.Count(c.trace)) << traces.Text();
        port.ClosePort();
    }
    holder.ClosePort();
}

// Through the port manager, as a label printer opens a serial port: open, close and open again.
TEST_F(CPortComTest, PortManagerPrintsThroughASerialPort)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    CPortFacade facade;
    for (int nRound = 0; nRound < 2; ++nRound) {
        ASSERT_TRUE(facade.Open("COM7:9600:8:N:0:N", kPortTypeSerial, true, true));
        if (nRound == 0) facade.Close();
    }
    const int nId = facade.GetPortId();
    EXPECT_TRUE(registry.IsConnected(nId));
    Emulator().SetStatus(0x21);
    const std::string strQuery = "^cu\r\n";
    ASSERT_EQ(5, registry.Write(nId, Bytes(strQuery), 5));
    CZPNQueue answer;
    ASSERT_EQ(1, registry.Read(nId, answer, 1, 30000));
    EXPECT_EQ(0x21, answer.GetData()[0]);
    const std::string strJob = "SS10\r\nT10,10,0,3,1,1,0,0,N,\"LABEL\"\r\nP1,1\r\n";
    ASSERT_EQ(static_cast<int>(strJob.size()),
              registry.Write(nId, Bytes(strJob), static_cast<int>(strJob.size())));
    ASSERT_TRUE(Emulator().WaitForRecorded(strJob.size(), 5000));
    EXPECT_EQ(strJob, Emulator().GetRecorded());
    facade.Close();
    EXPECT_EQ(0, registry.GetPortCount());
}

// The printer end of a pseudo-terminal, read by a thread that starts after a delay and takes a few
// bytes at a time, as a printer that is slow to take its data. Holds the client side open besides, so
// that the port's close is no hang-up.
class SlowPtyReader
{
public:
    SlowPtyReader()
    {
        m_fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fdMaster < 0 || ::grantpt(m_fdMaster) != 0 || ::unlockpt(m_fdMaster) != 0) return;
        char name[128] = {};
        if (::ptsname_r(m_fdMaster, name, sizeof(name)) != 0) return;
        m_fdSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios settings{};
        if (m_fdSlave < 0 || ::tcgetattr(m_fdSlave, &settings) != 0) return;
        ::cfmakeraw(&settings);
        ::tcsetattr(m_fdSlave, TCSANOW, &settings);
        m_strPath = name;
    }
    ~SlowPtyReader()
    {
        if (m_reader.joinable()) m_reader.join();
        if (m_fdSlave >= 0) ::close(m_fdSlave);
        if (m_fdMaster >= 0) ::close(m_fdMaster);
    }
    const std::string& Path() const { return m_strPath; }

    // Starts reading after nDelayMs, nChunk bytes at a time with nPauseMs between reads, until
    // nExpected bytes have come or nothing more came for two seconds.
    void Start(int nDelayMs, std::size_t nChunk, int nPauseMs, std::size_t nExpected)
    {
        m_reader = std::thread([=, this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
            std::string buffer(nChunk, '\0');
            while (m_strRead.size() < nExpected) {
                pollfd entry{m_fdMaster, POLLIN, 0};
                if (::poll(&entry, 1, 2000) <= 0 || (entry.revents & POLLIN) == 0) break;
                const ssize_t nRead = ::read(m_fdMaster, buffer.data(), buffer.size());
                if (nRead <= 0) break;
                m_strRead.append(buffer.data(), static_cast<std::size_t>(nRead));
                std::this_thread::sleep_for(std::chrono::milliseconds(nPauseMs));
            }
        });
    }
    // REQUIRES: Start was called; waits for the reader to end.
    std::string Read()
    {
        m_reader.join();
        return m_strRead;
    }

private:
    int m_fdMaster = -1;
    int m_fdSlave = -1;
    std::string m_strPath;
    std::thread m_reader;
    std::string m_strRead;
};

// A label written and the port closed at once: every byte reaches a printer that begins reading late
// or reads slowly, since the close drops no output the printer can still take.
TEST(CPortComCloseTest, CloseKeepsOutputThePrinterHasNotReadYet)
{
    struct Case
    {
        const char* pszName;
        int nDelayMs;
        std::size_t nChunk;
        int nPauseMs;
    };
    const Case cases[] = {
        {"reader starts late", 300, 65536, 0},
        {"reader reads slowly", 0, 512, 5},
    };
    const std::string strLabel = JobBytes(10040);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SlowPtyReader printer;
        ASSERT_FALSE(printer.Path().empty());
        CDosDeviceMap::GetInstance()->SetEntry("COM12", printer.Path().c_str());
        CPortCom port;
        port.SetPortId(kKey);
        port.SetPortType(kPortTypeSerial);
        ASSERT_TRUE(port.CreateDeviceOption(kPortTypeSerial, "COM12:115200:8:N:0:N"));
        ASSERT_TRUE(port.OpenPort());
        printer.Start(c.nDelayMs, c.nChunk, c.nPauseMs, strLabel.size());
        EXPECT_EQ(static_cast<int>(strLabel.size()),
                  port.Write(Bytes(strLabel), static_cast<int>(strLabel.size())));
        port.ClosePort();
        const std::string strRead = printer.Read();
        EXPECT_EQ(strLabel.size(), strRead.size());
        EXPECT_TRUE(strRead == strLabel);
        CDosDeviceMap::GetInstance()->SetEntries(IniSection{});
    }
}

}  // namespace
