// A label printer against the emulator over loopback: connecting, the status and model answers, the
// status bytes a printer sends by itself, printing and the direct writes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AutoCutSetting.h"
#include "CFileFolders.h"
#include "CInfoCollector.h"
#include "CLabelPrinter.h"
#include "CLabelPrinterEmulator.h"
#include "CPortListMng.h"
#include "CZPNDeviceInfo.h"
#include "LabelLineCase.h"
#include "LabelStatus.h"
#include "PortTypeCodes.h"
#include "TempFolder.h"
#include "TraceCapture.h"
#include "WaitUntil.h"

namespace {

// An upper limit, not a delay: each wait ends as soon as its condition holds.
constexpr int kWaitMs = 10000;
constexpr const char* kLabelModel = "VL-420";  // class 1, 832 dots wide
constexpr const char* kMobileModel = "VM-30";  // class 7

// The bytes the printer received, without the null bytes the port sends to probe an idle link.
std::string Printed(const CLabelPrinterEmulator& emulator)
{
    // A null that belonged to a job would be lost here too, so data compared through this function
    // must contain none.
    std::string strBytes = emulator.GetRecorded();
    std::erase(strBytes, '\0');
    return strBytes;
}

// The next code ReadStatus gives other than "nothing waiting", or 100 when none comes in time.
int NextReadStatus(CLabelPrinter& printer)
{
    // The condition stores each code as it tests it, so after a timeout the variable still holds
    // "nothing waiting" and that is what the caller gets.
    int nCode = LabelStatus::kNothingWaiting;
    WaitUntil([&] { return (nCode = printer.Connection().ReadStatus()) != LabelStatus::kNothingWaiting; },
              kWaitMs);
    return nCode;
}

class CLabelPrinterConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cut setting is shared by all printers of the process, so it is reset before and
        // after each test; otherwise a cut line left on by one test would turn up in the output of
        // the next.
        AutoCutSetting::Reset();
        ASSERT_TRUE(m_emulator.Start()) << m_emulator.GetLastError().GetBuffer();
    }
    void TearDown() override
    {
        AutoCutSetting::Reset();
        // The printers are locals of the test body and are destroyed before this runs, so a port
        // still registered here was not released by its printer.
        EXPECT_EQ(0, CPortListMng::GetInstance().GetPortCount());
    }
    int Connect(CLabelPrinter& printer, const CLabelPrinterEmulator& emulator)
    {
        return printer.Connection().ConnectPrinter(kPortTypeNet, emulator.GetPortName());
    }
    int Connect(CLabelPrinter& printer) { return Connect(printer, m_emulator); }
    // The first printer on the fixture's emulator, the second on an emulator of its own.
    bool ConnectTwo(CLabelPrinter& first, CLabelPrinter& second)
    {
        // The second emulator is started only here, as most tests need one printer. The steps stop
        // at the first failure.
        return m_other.Start() && Connect(first) == 0 && Connect(second, m_other) == 0;
    }
    // Waits for enough bytes and then compares them all, so wrong or surplus bytes that have
    // arrived fail the test. Bytes that come later go unseen; a test that must rule them out sends
    // a marker behind its data.
    bool WaitPrinted(const std::string& strBytes)
    {
        return WaitUntil([&] { return Printed(m_emulator).size() >= strBytes.size(); }, kWaitMs) &&
               Printed(m_emulator) == strBytes;
    }

    CLabelPrinterEmulator m_emulator;
    CLabelPrinterEmulator m_other;
};

// Each row is run twice: with the status byte already set when the printer connects, and with the
// byte set after a clean connection. The same byte can give different codes in the two cases.
TEST_F(CLabelPrinterConnectTest, StatusBytesByModelClass)
{
    struct Case
    {
        const char* pszModel;
        unsigned char byStatus;
        int nConnect;  // the code when the byte is there at connection time
        int nCheck;    // the code of a status query once connected
    };
    // For example, 0x04 stops a connection with 99 on both models, but a later query gives 6 on
    // the label model and 11 on the mobile one. The bytes 0x40 and 0x80 keep their code in both
    // cases.
    const Case cases[] = {
        {kLabelModel, 0x00, 0, 0},    {kLabelModel, 0x03, 99, 99},  {kLabelModel, 0x04, 99, 6},
        {kLabelModel, 0x20, 99, 3},   {kLabelModel, 0x40, 2, 2},    {kLabelModel, 0x80, 1, 1},
        {kMobileModel, 0x00, 0, 0},   {kMobileModel, 0x03, 99, 99}, {kMobileModel, 0x04, 99, 11},
        {kMobileModel, 0x20, 99, 10}, {kMobileModel, 0x40, 2, 2},   {kMobileModel, 0x08, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pszModel << " status " << int(c.byStatus));
        m_emulator.SetModel(c.pszModel);
        m_emulator.SetStatus(c.byStatus);
        CLabelPrinter printer;
        EXPECT_EQ(c.nConnect, Connect(printer));
        // The port stays open only after code 0; any other status closes it again.
        EXPECT_EQ(c.nConnect == 0, printer.Connection().IsOpened());

        // With the status cleared a connection must succeed, so the printer is connected here if
        // the first attempt left it closed. The row's byte is set again only afterwards.
        m_emulator.SetStatus(0x00);
        ASSERT_EQ(0, printer.Connection().IsOpened() ? 0 : Connect(printer));
        m_emulator.SetStatus(c.byStatus);
        EXPECT_EQ(c.nCheck, printer.Connection().CheckStatus());
        EXPECT_TRUE(printer.Connection().DisconnectPrinter());
        EXPECT_FALSE(printer.Connection().IsOpened());
    }
    EXPECT_STREQ("Cutter jammed", LabelStatus::GetText(3));
    // Code 10, which the mobile model gives for 0x20, has no text of its own.
    EXPECT_STREQ("Unknown error", LabelStatus::GetText(10));
}

TEST_F(CLabelPrinterConnectTest, ModelAnswers)
{
    TraceCapture trace(kMainTraceKey);
    CLabelPrinter printer;
    // The leading blank is dropped and the lower case kept in the reported name, while the model
    // is found whatever the case.
    m_emulator.SetModel(" vl-420");
    ASSERT_EQ(0, Connect(printer));
    EXPECT_STREQ("vl-420", printer.Connection().GetModelName().GetBuffer());
    ASSERT_NE(nullptr, printer.Connection().GetModel());
    EXPECT_STREQ(kLabelModel, printer.Connection().GetModel()->GetModel().GetBuffer());
    EXPECT_EQ(1, trace.Count("ConnectPrinter : checkStatusCU : x00"));
    printer.Connection().DisconnectPrinter();
    EXPECT_EQ(nullptr, printer.Connection().GetModel());
    EXPECT_TRUE(printer.Connection().GetModelName().IsEmpty());

    // The port has been opened by the time the name is judged, so each refusal must also close it
    // and leave no model set.
    for (const char* pszModel : {"ZZ-1", "VR-80", ""}) {  // unknown, a receipt printer, no name
        SCOPED_TRACE(pszModel);
        m_emulator.SetModel(pszModel);
        EXPECT_EQ(LabelStatus::kUnknownModel, Connect(printer));
        EXPECT_FALSE(printer.Connection().IsOpened());
        EXPECT_EQ(nullptr, printer.Connection().GetModel());
    }
    // The emulator's own count confirms that the refused attempts left no connection behind.
    EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, kWaitMs));
}

TEST_F(CLabelPrinterConnectTest, PortThatDoesNotOpen)
{
    CLabelPrinter printer;
    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
    EXPECT_EQ(LabelStatus::kPortOpenError, Connect(printer));
    // Nothing can exist below /dev/null, which is not a directory, so this open fails on every
    // machine.
    EXPECT_EQ(LabelStatus::kPortOpenError,
              printer.Connection().ConnectPrinter(kPortTypeUsb, "/dev/null/none"));
    EXPECT_FALSE(printer.Connection().IsOpened());
    EXPECT_STREQ("Port open error", LabelStatus::GetText(LabelStatus::kPortOpenError));
}

TEST_F(CLabelPrinterConnectTest, WidthIsBoundByTheConnectedModel)
{
    CLabelPrinter printer;
    // Without a connected model there is no limit to check against, so even a width that would fit
    // is refused.
    EXPECT_FALSE(printer.Settings().setWidth(576));
    ASSERT_EQ(0, Connect(printer));
    EXPECT_FALSE(printer.Settings().setWidth(833));
    EXPECT_FALSE(printer.Settings().setWidth(0));
    EXPECT_TRUE(printer.Settings().setWidth(832));
    EXPECT_TRUE(printer.Settings().setWidth(1));
    // The refused widths added nothing; both ends of the range, 1 and 832, are accepted.
    EXPECT_EQ("SW832\r\nSW1\r\n", BufferText(printer));
}

TEST_F(CLabelPrinterConnectTest, PrintsTheBufferAndEmptiesIt)
{
    CLabelPrinter printer;
    ASSERT_EQ(0, Connect(printer));
    ASSERT_TRUE(printer.Settings().setSpeed(3));
    ASSERT_TRUE(printer.Graphics().drawBlock(1, 2, 3, 4, "O", 0));
    // The print line goes behind the collected lines, and the buffer is emptied once it is sent.
    EXPECT_TRUE(printer.Connection().PrintBuffer(2, 1));
    EXPECT_EQ("", BufferText(printer));
    EXPECT_TRUE(WaitPrinted("SS3\r\nBD1,2,3,4,O\r\nP2,1\r\n"));

    // A direct write reaches the printer ahead of the lines already collected.
    m_emulator.ClearRecorded();
    ASSERT_TRUE(printer.Settings().setSpeed(4));
    EXPECT_TRUE(printer.Connection().DirectDrawText("^X", true));
    EXPECT_TRUE(printer.Connection().PrintBuffer(1, 1));
    EXPECT_TRUE(WaitPrinted("^X\r\nSS4\r\nP1,1\r\n"));

    m_emulator.ClearRecorded();
    ASSERT_TRUE(printer.Settings().setSpeed(5));
    // The collected speed line is dropped unsent: the printer gets the clear command alone.
    EXPECT_TRUE(printer.Connection().ClearBuffer());
    EXPECT_EQ("", BufferText(printer));
    EXPECT_TRUE(WaitPrinted("CB\r\n"));
}

TEST_F(CLabelPrinterConnectTest, CutIntervalAppliesToEveryPrinter)
{
    CLabelPrinter first;
    CLabelPrinter second;
    ASSERT_TRUE(ConnectTwo(first, second));
    CLabelPrinterEmulator& other = m_other;

    // Set through the first printer, seen at the second: the fourth argument turns the cut line on
    // and the fifth is its interval, giving "CUTy,2" ahead of the print line.
    ASSERT_TRUE(first.Settings().SetConfigOfPrinterII(3, 4, 0, 1, 2));
    EXPECT_TRUE(second.Connection().PrintBuffer(1, 1));
    EXPECT_TRUE(WaitUntil([&] { return Printed(other) == "CUTy,2\r\nP1,1\r\n"; }, kWaitMs)) << Printed(other);

    other.ClearRecorded();
    // With the fourth argument at 0 no cut line is sent, although the interval is still 2.
    ASSERT_TRUE(first.Settings().SetConfigOfPrinterII(3, 4, 0, 0, 2));
    EXPECT_TRUE(second.Connection().PrintBuffer(1, 1));
    EXPECT_TRUE(WaitUntil([&] { return Printed(other) == "P1,1\r\n"; }, kWaitMs)) << Printed(other);
}

TEST_F(CLabelPrinterConnectTest, DirectTextLineEnds)
{
    struct Case
    {
        const char* pszText;
        bool bComplete;
        const char* pszSent;  // nullptr: nothing sent, false
    };
    // Completing a text adds what is missing of CR LF: "A\r" gains only the LF. A lone LF does not
    // count as a line end, so "A\n" gets both characters behind it. An empty text is refused even
    // when it is to be completed.
    const Case cases[] = {
        {"A", true, "A\r\n"},     {"A\r", true, "A\r\n"}, {"A\r\n", true, "A\r\n"},
        {"A\n", true, "A\n\r\n"}, {"A", false, "A"},      {"", true, nullptr},
    };
    CLabelPrinter printer;
    ASSERT_EQ(0, Connect(printer));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        m_emulator.ClearRecorded();
        EXPECT_EQ(c.pszSent != nullptr, printer.Connection().DirectDrawText(c.pszText, c.bComplete));
        // A marker behind the text shows that nothing else was sent.
        ASSERT_TRUE(printer.Connection().DirectDrawText("#", false));
        EXPECT_TRUE(WaitPrinted(std::string(c.pszSent != nullptr ? c.pszSent : "") + "#"));
    }
}

TEST_F(CLabelPrinterConnectTest, SendsBinaryFilesAsTheyAre)
{
    TempFolder folder;
    std::string strBytes;
    // The values run from 1 to 250, leaving out the null that the comparison strips. As 250
    // divides no power of two, a lost or swapped block of such a size would shift the pattern and
    // show.
    for (int i = 0; i < 70000; ++i) strBytes += static_cast<char>(1 + i % 250);
    const std::string strPath = folder.Write("label.bin", strBytes);
    const std::string strEmpty = folder.Write("empty.bin", "");
    const CFileFolders folders({folder.Path().c_str()});
    CLabelPrinter printer;
    ASSERT_EQ(0, Connect(printer));
    // An empty file counts as a failure, not as a job of no bytes.
    EXPECT_FALSE(printer.Connection().PrintBinaryFile(folders, strEmpty.c_str()));
    EXPECT_TRUE(printer.Connection().PrintBinaryFile(folders, strPath.c_str()));
    EXPECT_TRUE(WaitPrinted(strBytes));
}

TEST_F(CLabelPrinterConnectTest, ClosedPortFailsEveryWrite)
{
    TraceCapture trace(kMainTraceKey);
    CLabelPrinter printer;
    // Collecting a speed needs no connection, so there is something in the buffer to lose.
    ASSERT_TRUE(printer.Settings().setSpeed(3));
    EXPECT_FALSE(printer.Connection().PrintBuffer(1, 1));
    // The buffer is emptied even though the print failed, so a caller that tries again must build
    // the label anew.
    EXPECT_EQ("", BufferText(printer));
    EXPECT_FALSE(printer.Connection().ClearBuffer());
    EXPECT_FALSE(printer.Connection().DirectDrawText("x", true));
    unsigned char byte = 0;
    EXPECT_EQ(0, printer.Connection().Read(&byte, 1));
    // The two status calls differ on a closed port: the query reports an error, the reading only
    // that nothing is waiting.
    EXPECT_EQ(LabelStatus::kUnknownError, printer.Connection().CheckStatus());
    EXPECT_EQ(LabelStatus::kNothingWaiting, printer.Connection().ReadStatus());
    // The print, the clear and the direct text each end in one write. The read and the two status
    // calls bring the "not connected" messages to 6.
    EXPECT_EQ(3, trace.Count("CLabelPrinter::Write"));
    EXPECT_EQ(1, trace.Count("CLabelPrinter::CheckStatusCU"));
    EXPECT_EQ(6, trace.Count("PRINTER IS NO CONNECTED YET."));
    EXPECT_EQ(6, trace.Count("PLEASE CONNECT PRINTER USING CONNECTPRINTER FUNCTION."));

    ASSERT_EQ(0, Connect(printer));
    EXPECT_EQ(0, printer.Connection().Write(nullptr, 0));
    // The command buffer is empty since the failed print, so this is a second write of length
    // zero.
    EXPECT_EQ(0, printer.Connection().Write(printer.GetCommandBuffer()));
    EXPECT_EQ(2, trace.Count("LENGTH IS ZERO"));
}

TEST_F(CLabelPrinterConnectTest, ReadsStatusBytesThePrinterSendsByItself)
{
    CLabelPrinter printer;
    ASSERT_EQ(0, Connect(printer));
    EXPECT_EQ(LabelStatus::kNothingWaiting, printer.Connection().ReadStatus());
    // The length is given because the middle byte is a null, which here is a status of its own and
    // must arrive as "no error".
    m_emulator.SendUnasked(std::string("\x40\x00\x04", 3));
    EXPECT_EQ(LabelStatus::kCoverOpen, NextReadStatus(printer));
    EXPECT_EQ(LabelStatus::kNoError, NextReadStatus(printer));
    // The label printer reading, whatever the model's class.
    EXPECT_EQ(LabelStatus::kRibbonEnd, NextReadStatus(printer));
    EXPECT_EQ(LabelStatus::kNothingWaiting, printer.Connection().ReadStatus());
}

TEST_F(CLabelPrinterConnectTest, TwoPrintersKeepTheirOwnStatusBytes)
{
    CLabelPrinter first;
    CLabelPrinter second;
    ASSERT_TRUE(ConnectTwo(first, second));
    CLabelPrinterEmulator& other = m_other;

    // Both printers report at once and both workers read at once.
    m_emulator.SendUnasked(std::string(50, '\x40'));
    other.SendUnasked(std::string(50, '\x80'));
    std::vector<int> firstCodes;
    std::vector<int> secondCodes;
    auto collect = [](CLabelPrinter& printer, std::vector<int>& codes) {
        for (int i = 0; i < 50; ++i) codes.push_back(NextReadStatus(printer));
    };
    // Each worker fills a vector of its own, and the vectors are compared only after both joins,
    // so no lock is needed. std::ref is required because std::thread would otherwise copy its
    // arguments.
    std::thread firstWorker(collect, std::ref(first), std::ref(firstCodes));
    std::thread secondWorker(collect, std::ref(second), std::ref(secondCodes));
    firstWorker.join();
    secondWorker.join();
    EXPECT_EQ(std::vector<int>(50, LabelStatus::kCoverOpen), firstCodes);
    EXPECT_EQ(std::vector<int>(50, LabelStatus::kPaperEmpty), secondCodes);
}

// A printer that floods its answers: nothing past the answer buffer or the backlog is kept.
TEST_F(CLabelPrinterConnectTest, OverlongAnswersAreCutAndTraced)
{
    TraceCapture trace(kMainTraceKey);
    const std::string strFlood(10000, 'M');
    m_emulator.SetModelAnswer(strFlood);
    CLabelPrinter printer;
    EXPECT_EQ(LabelStatus::kUnknownModel, Connect(printer));
    EXPECT_EQ(1, trace.Count("answer longer than 127 bytes"));

    // Gives the emulator a usable name again, as the flood would make this connection fail too.
    // The next long answer is therefore set only after connecting.
    m_emulator.SetModel(kLabelModel);
    ASSERT_EQ(0, Connect(printer));
    m_emulator.SetModelAnswer(std::string(300, 'x') + "\r\n");
    {
        CInfoCollector collector(printer.Connection().GetPortId());
        // Of the 300 characters the first 127 are kept.
        EXPECT_EQ(std::string(127, 'x'), collector.Query(1000).GetBuffer());
    }

    m_emulator.SendUnasked(std::string(10000, '\x40'));
    CPortListMng& registry = CPortListMng::GetInstance();
    // Waits until all 10000 bytes have arrived, so that the reads below meet the whole flood and
    // not a part that would fit.
    ASSERT_TRUE(WaitUntil([&] { return registry.ReadAvailable(printer.Connection().GetPortId()) == 10000; },
                          kWaitMs));
    // Each read takes at most 1024 bytes; what does not fit the backlog is dropped and traced.
    int nCodes = 0;
    while (printer.Connection().ReadStatus() == LabelStatus::kCoverOpen) ++nCodes;
    // At least a full backlog must come out, yet fewer codes than were sent, since the surplus is
    // dropped.
    EXPECT_GE(nCodes, CStatusBacklog::kCapacity);
    EXPECT_LT(nCodes, 10000);
    EXPECT_GE(trace.Count("status backlog full"), 1);
    // Dropped bytes are still taken from the port, so they cannot turn up later as new statuses.
    EXPECT_EQ(0, registry.ReadAvailable(printer.Connection().GetPortId()));
    printer.Connection().DisconnectPrinter();
}

}  // namespace
