/*
 * Exercises the registry that hands out numeric ids for shared ports, mostly against a printer
 * emulator reached as a network port. The registry is a single shared instance, so ports left in
 * it would carry over into the next test; the fixture checks before and after each test that it is
 * empty. A port is created under a name, then opened, written, read, closed and removed by its id.
 * Creators and openers are counted separately: Remove returns the creators left, while OpenPort
 * and ClosePort return the openers. The last test drives the same registry through a facade
 * object, whose lifetime also decides when the ids restart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CLabelPrinterEmulator.h"
#include "CPortFacade.h"
#include "CPortListMng.h"
#include "CPortNet.h"
#include "NetPortFixture.h"
#include "ProgramLocation.h"
#include "TempFolder.h"
#include "TraceCapture.h"

namespace {

// Every test leaves the registry empty, so that each starts at id 100.
class CPortListMngTest : public EmulatorFixture
{
protected:
    void SetUp() override
    {
        // A leftover port ends SetUp here, and the test body is then skipped rather than run with
        // shifted ids.
        ASSERT_EQ(0, m_registry.GetPortCount());
        // Ids go on counting even after the last port is removed, so without this the comparisons
        // with kFirstPortId would depend on which tests ran earlier.
        CPortListMng::ReleaseIfEmpty();
        EmulatorFixture::SetUp();
    }
    void TearDown() override { EXPECT_EQ(0, m_registry.GetPortCount()); }

    // A network port on the emulator, with the test's echo stand-in and no idle probes.
    int CreateOnEmulator()
    {
        const int nId = m_registry.Create(kPortTypeNet, m_emulator.GetPortName());
        // SetObject gives the port held under the id, or null when there is none; the cast then
        // also yields null, and the helper is not set.
        if (const auto pPort = std::dynamic_pointer_cast<CPortNet>(m_registry.SetObject(nId, ""))) {
            pPort->SetPingHelper(m_pPing);
        }
        m_registry.SetUseWriteNullByte(nId, false);
        return nId;
    }
    // Asks the printer for its status through the registry, as the driver does, waiting generously for
    // the answer (the read ends when it is there) so that a slow machine does not fail the test.
    int QueryStatus(int nId)
    {
        // The port must already be open. The result is the first byte of the answer, such as 0x21,
        // and -1 means a short write or no answer, which no status byte of the tests equals.
        const std::string strQuery = "^cu\r\n";
        if (m_registry.Write(nId, Bytes(strQuery), 5) != 5) return -1;
        CZPNQueue answer;
        if (m_registry.Read(nId, answer, 1, 20000) < 1 || answer.GetLength() < 1) return -1;
        return answer.GetData()[0];
    }

    CPortListMng& m_registry = CPortListMng::GetInstance();
};

TEST_F(CPortListMngTest, SameNameSharesOnePortCountedByCreators)
{
    // The name alone finds an existing port: the Wi-Fi request gets id 100 again and the port
    // keeps its first creator's network type. A different port number in the name makes a new
    // port, 101.
    const int nId = m_registry.Create(kPortTypeNet, "192.168.0.10:9100");
    EXPECT_EQ(kFirstPortId, nId);
    EXPECT_EQ(nId, m_registry.Create(kPortTypeWifi, "192.168.0.10:9100"));
    EXPECT_EQ(kFirstPortId + 1, m_registry.Create(kPortTypeNet, "192.168.0.10:9101"));
    EXPECT_EQ(2, m_registry.GetPortCount());
    EXPECT_EQ(kPortTypeNet, m_registry.SetObject(nId, "")->GetPortType());

    // Two creators share id 100, so the first Remove leaves 1 and the object stays; the second
    // leaves 0 and the object is gone.
    EXPECT_EQ(1, m_registry.Remove(nId));
    EXPECT_NE(nullptr, m_registry.SetObject(nId, ""));
    EXPECT_EQ(0, m_registry.Remove(nId));
    EXPECT_EQ(nullptr, m_registry.SetObject(nId, ""));
    EXPECT_EQ(0, m_registry.Remove(kFirstPortId + 1));
    // Ids only grow while the registry holds ports or no facade has let it start afresh.
    EXPECT_EQ(kFirstPortId + 2, m_registry.Create(kPortTypeNet, "192.168.0.10:9100"));
    EXPECT_EQ(0, m_registry.Remove(kFirstPortId + 2));
}

TEST_F(CPortListMngTest, UnknownIdsGiveNeutralResults)
{
    constexpr int kUnknown = 999;
    TraceCapture traces(kUnknown);
    unsigned char buffer[4] = {};
    CZPNQueue queue;
    // ClosePort answers -1 here because 0 already means that the last opener has closed.
    EXPECT_EQ(-1, m_registry.ClosePort(kUnknown));
    EXPECT_EQ(0, m_registry.Remove(kUnknown));
    EXPECT_EQ(0, m_registry.OpenPort(kUnknown));
    EXPECT_EQ(0, m_registry.Write(kUnknown, buffer, 4));
    EXPECT_EQ(0, m_registry.Read(kUnknown, buffer, 4));
    EXPECT_EQ(0, m_registry.Read(kUnknown, queue, 4, 10));
    EXPECT_EQ(0, m_registry.ReadAvailable(kUnknown));
    EXPECT_FALSE(m_registry.IsConnected(kUnknown));
    EXPECT_FALSE(m_registry.GetUseReadThread(kUnknown));
    EXPECT_EQ(1, traces.Count("<ERROR> CPortListMng::ClosePort : pPortInterface is NULL"));
    EXPECT_EQ(1, traces.Count("<ERROR> CPortListMng::Write : pPortInterface is NULL"));
}

TEST_F(CPortListMngTest, TypesAndNamesThatMakeNoPort)
{
    struct Case
    {
        const char* name;
        int nType;
        const char* portName;
        const char* trace;
        int nKey;
    };
    // The last two rows fail on the type alone, since their names would suit a serial or a network
    // port.
    const Case cases[] = {
        {"serial name in lower case", kPortTypeSerial, "com3", "strPort is empty or invalid string.", 1},
        {"Bluetooth name without COM", kPortTypeBluetooth, "BT1", "strPort is empty or invalid string.", 1},
        {"parallel name without LPT", kPortTypeParallel, "COM1", "strPort is empty or invalid string.", 1},
        {"Bluetooth low energy", kPortTypeBle, "COM3", "strPort is empty or invalid string.", 1},
        {"unknown type", 3, "192.168.0.10", "strPort is empty or invalid string.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row keeps the count of 1 from including traces of earlier rows.
        TraceCapture traces(c.nKey);
        EXPECT_EQ(0, m_registry.Create(c.nType, c.portName));
        EXPECT_EQ(1, traces.Count(std::string("<ERROR> ") + c.trace)) << traces.Text();
        EXPECT_EQ(0, m_registry.GetPortCount());
    }
    EXPECT_EQ(0, m_registry.Create(kPortTypeNet, ""));
}

// Two printers on one port: the port opens once and closes with its last opener, and the first
// close does not cut the other printer off from its status answers.
TEST_F(CPortListMngTest, SharedPortOpensOnceAndKeepsAnsweringItsLastOpener)
{
    const int nId = CreateOnEmulator();
    ASSERT_EQ(nId, m_registry.Create(kPortTypeNet, m_emulator.GetPortName()));
    m_emulator.SetStatus(0x21);

    // The second open only raises the opener count from 1 to 2; the emulator must still see a
    // single connection.
    EXPECT_EQ(1, m_registry.OpenPort(nId));
    EXPECT_EQ(2, m_registry.OpenPort(nId));
    EXPECT_TRUE(m_emulator.WaitForAccepted(1, 5000));
    EXPECT_EQ(1, m_emulator.GetAcceptedCount());
    EXPECT_EQ(0x21, QueryStatus(nId));

    EXPECT_EQ(1, m_registry.ClosePort(nId));
    EXPECT_TRUE(m_registry.IsConnected(nId));
    EXPECT_EQ(0x21, QueryStatus(nId));

    EXPECT_EQ(0, m_registry.ClosePort(nId));
    EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, 5000));
    // Closing does not give up creation: both creators still have to remove the port, counting 1,
    // then 0.
    EXPECT_EQ(1, m_registry.Remove(nId));
    EXPECT_EQ(0, m_registry.Remove(nId));
}

TEST_F(CPortListMngTest, ReadsWritesAndClearGoThroughTheRegistry)
{
    for (bool bThread : {true, false}) {
        SCOPED_TRACE(bThread ? "read thread" : "no read thread");
        const int nId = CreateOnEmulator();
        m_registry.SetUseReadThread(nId, bThread);
        ASSERT_EQ(1, m_registry.OpenPort(nId));
        EXPECT_EQ(bThread, m_registry.GetUseReadThread(nId));

        // The model query's answer waits in the parser (read thread) or in the socket (none).
        m_emulator.SetModel("LX-4200");
        CZPNQueue query;
        query.AppendString("^PI0");
        query.AppendCRLF();
        // The query is 4 characters plus CR LF, 6 bytes; the answer is the 7 characters of the
        // model plus CR LF, 9 bytes.
        ASSERT_EQ(6, m_registry.Write(nId, query));
        EXPECT_TRUE(WaitUntil([&] { return m_registry.ReadAvailable(nId) == 9; }, 5000));
        CZPNQueue answer;
        EXPECT_EQ(9, m_registry.Read(nId, answer, 9, 1000));
        EXPECT_EQ("LX-4200\r\n", std::string(reinterpret_cast<const char*>(answer.GetData()), 9));

        if (bThread) {
            ASSERT_EQ(6, m_registry.Write(nId, query));
            // All 9 bytes must have arrived before Clear, or late ones would come in after it and
            // spoil the expected 0.
            EXPECT_TRUE(WaitUntil([&] { return m_registry.ReadAvailable(nId) == 9; }, 5000));
            m_registry.Clear(nId);
            EXPECT_EQ(0, m_registry.ReadAvailable(nId));
        }
        EXPECT_EQ(0, m_registry.ClosePort(nId));
        EXPECT_EQ(0, m_registry.Remove(nId));
    }
}

TEST_F(CPortListMngTest, PortWithAnInvalidAddressExistsButDoesNotOpen)
{
    // Create does not reject the address, although 300 is out of range for an IPv4 part; only
    // OpenPort fails, and the port must still be removed.
    const int nId = m_registry.Create(kPortTypeNet, "192.168.0.300");
    EXPECT_GT(nId, 0);
    EXPECT_EQ(0, m_registry.OpenPort(nId));
    EXPECT_FALSE(m_registry.IsConnected(nId));
    EXPECT_EQ(0, m_registry.Remove(nId));
}

TEST_F(CPortListMngTest, BinaryTraceHoldsEveryByteWrittenWhenAsked)
{
    TempFolder home;
    SetProgramHome(home.Path().c_str());
    // This file in the program home is what asks for the dump, so it is in place before the port
    // is created and opened.
    home.Write("trace.bin", "");
    const int nId = CreateOnEmulator();
    ASSERT_EQ(1, m_registry.OpenPort(nId));
    const std::string strJob = "SS10\r\nP1,1\r\n";
    EXPECT_EQ(12, m_registry.Write(nId, Bytes(strJob), 12));
    EXPECT_EQ(0, m_registry.ClosePort(nId));
    EXPECT_EQ(0, m_registry.Remove(nId));
    // The program home outlives the test, so it is reset before the temporary folder goes.
    SetProgramHome("");

    std::string strDump;
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.File("Log"))) {
        const std::string strName = entry.path().filename().string();
        // rfind with position 0 matches only at the start, so this tests for the prefix.
        EXPECT_EQ(0u, strName.rfind("NetPRN_", 0)) << strName;
        EXPECT_EQ(".bin", entry.path().extension().string());
        strDump += TempFolder::Read(entry.path().string());
        ++nFiles;
    }
    // Directory order is unspecified, so the joined dump is only meaningful with exactly one file.
    EXPECT_EQ(1, nFiles);
    EXPECT_EQ(strJob, strDump);
}

TEST_F(CPortListMngTest, FacadeOpensAndClosesAndStartsTheRegistryAfresh)
{
    {
        CPortFacade facade;
        EXPECT_FALSE(facade.Open("192.168.0.300", kPortTypeNet, true, true));
        EXPECT_EQ(0, m_registry.GetPortCount());

        ASSERT_TRUE(facade.Open(m_emulator.GetPortName(), kPortTypeNet, true, false));
        EXPECT_TRUE(facade.IsOpened());
        // The failed open above used up id 100 although its port was removed again, so this one
        // gets 101.
        EXPECT_EQ(kFirstPortId + 1, facade.GetPortId());
        EXPECT_TRUE(m_registry.IsConnected(facade.GetPortId()));
        EXPECT_TRUE(facade.Close());
        EXPECT_FALSE(facade.IsOpened());
        EXPECT_EQ(0, m_registry.GetPortCount());

        // Left open on purpose, so that the end of the block has to close and remove the port.
        ASSERT_TRUE(facade.Open(m_emulator.GetPortName(), kPortTypeNet, false, false));
        EXPECT_EQ(kFirstPortId + 2, facade.GetPortId());
    }
    // The facade that went closed its port; with none left, ids start at 100 again.
    EXPECT_EQ(0, m_registry.GetPortCount());
    EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, 5000));
    const int nId = m_registry.Create(kPortTypeNet, "192.168.0.10");
    EXPECT_EQ(kFirstPortId, nId);
    EXPECT_EQ(0, m_registry.Remove(nId));
}

}  // namespace
