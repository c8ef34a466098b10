// The label printer controller against the emulator: connecting, the dispatch traces, the status calls,
// whole jobs through the controller thread, the sample label, and a sample label printed while a job runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CLabelPrinterControllerFactory.h"
#include "CWebPrintData.h"
#include "LabelControllerFixture.h"
#include "PictureFixture.h"
#include "ResultCode.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

// The sample label as it reaches a printer, without its two text graphics: the clear command and the
// PDF417 line go out at once, the buffered lines with the print. The texts follow the last block line.
const std::string kSampleLabel =
    "CB\r\n"
    "B2100,680,P,8,8,0,0,0,1,2,14,0,'PDF417 Barocde Printing, This is for test.'"
    "BD50,50,500,70,O\r\n"
    "BD50,230,500,250,O\r\n"
    "BD50,300,500,305,O\r\n"
    "BD50,350,500,500,B,5\r\n"
    "T100,520,4,1,1,0,0,N,N,F,'Font4'\r\n"
    "T100,560,4,1,1,0,0,N,B,F,'Bold'\r\n"
    "T100,620,d,2,2,0,0,N,B,F,'Fontd'\r\n"
    "B2200,680,Q,2,M,4,0,'QRCode sample test 123'\r\n"
    "P1,1\r\n";

// Reads the graphic command at the start of the bytes: its header, its rows (expanded when compressed)
// and its length. 0 when the bytes hold no whole graphic command.
std::size_t ReadWholeGraphic(std::string_view bytes, Graphic& graphic)
{
    const bool bCompressed = bytes.starts_with(std::string_view("LCR\0", 4));
    if (!bCompressed && !bytes.starts_with("LD")) return 0;
    const std::size_t nHeader = bCompressed ? 12 : 10;
    if (bytes.size() < nHeader) return 0;
    graphic = ReadGraphic(std::vector<unsigned char>(bytes.begin(), bytes.begin() + nHeader));
    const std::size_t nRowBytes = static_cast<std::size_t>(graphic.nBytesPerRow) * graphic.nRows;
    std::size_t nAt = nHeader;
    graphic.body.clear();
    // Runs of 0x00 and 0xFF are the byte and their length; any other byte stands for itself.
    while (graphic.body.size() < nRowBytes) {
        if (nAt >= bytes.size()) return 0;
        const auto byte = static_cast<unsigned char>(bytes[nAt++]);
        std::size_t nRun = 1;
        if (bCompressed && (byte == 0x00 || byte == 0xFF)) {
            if (nAt >= bytes.size()) return 0;
            nRun = static_cast<unsigned char>(bytes[nAt++]);
        }
        graphic.body.insert(graphic.body.end(), nRun, byte);
    }
    return graphic.body.size() == nRowBytes ? nAt : 0;
}

// The record with the graphics after the sample's last block line taken out, and without the probes of
// an idle link. A graphic not yet whole ends the record there.
std::string WithoutSampleTexts(const std::string& strRecord, std::vector<Graphic>* pTexts = nullptr)
{
    std::string strRest = strRecord;
    const std::string strLastBlock = "BD50,350,500,500,B,5\r\n";
    const std::size_t nBlock = strRecord.find(strLastBlock);
    if (nBlock != std::string::npos) {
        const std::size_t nTexts = nBlock + strLastBlock.size();
        std::size_t nAt = nTexts;
        Graphic graphic;
        while (const std::size_t nLength =
                   ReadWholeGraphic(std::string_view(strRecord).substr(nAt), graphic)) {
            nAt += nLength;
            if (pTexts != nullptr) pTexts->push_back(graphic);
        }
        const bool bCut = strRecord.compare(nAt, 2, "LD") == 0 || strRecord.compare(nAt, 3, "LCR") == 0;
        strRest = strRecord.substr(0, nTexts) + (bCut ? std::string() : strRecord.substr(nAt));
    }
    std::erase(strRest, '\0');
    return strRest;
}

class CLabelPrinterControllerTest : public LabelControllerFixture
{
protected:
    // Queues a job the way the device manager does and waits for its final answer.
    int RunJob(const std::string& strBody, XStringA& strAnswer)
    {
        std::unique_ptr<CWebPrintData> job = CWebPrintData::Create("Printer1", strBody.c_str());
        EXPECT_NE(nullptr, job);
        if (!job) return -1;
        const XStringA strResponseId = job->GetResponseId();
        XStringA strRequestId;
        strRequestId.Format("%d", job->GetRequestId());
        m_store.Register("Printer1", strRequestId, strResponseId);
        m_pController->AddJob(std::move(job));
        const int nCode = m_store.WaitForCompletion(strResponseId, kWaitMs, strAnswer);
        EXPECT_TRUE(strAnswer.StartsWith(("{\"RequestID\":" + std::string(strRequestId.GetBuffer()) +
                                          ",\"ResponseID\":\"" + strResponseId.GetBuffer() + "\"")
                                             .c_str()))
            << strAnswer.GetBuffer();
        return nCode;
    }
    // After a run of jobs the worker closes the connection.
    void ExpectClosed() { EXPECT_TRUE(m_emulator.WaitForOpenConnections(0, kWaitMs)); }
    // A job run on its own: the worker has ended the run before it and ends the run after it.
    int RunAlone(const std::string& strBody, XStringA& strAnswer)
    {
        const int nCode = RunJob(strBody, strAnswer);
        EXPECT_TRUE(WaitUntil([this] { return m_pController->GetState() == kThreadSuspended; }, kWaitMs));
        return nCode;
    }
    // Waits for the record, sample texts left out, to be as long as expected and compares it.
    void ExpectPrintedAroundSampleTexts(const std::string& strExpected)
    {
        auto rest = [this] { return WithoutSampleTexts(m_emulator.GetRecorded()); };
        WaitUntil([&] { return rest().size() >= strExpected.size(); }, kWaitMs);
        EXPECT_EQ(strExpected, rest());
    }
};

TEST_F(CLabelPrinterControllerTest, ConnectsOnceAndDisconnects)
{
    TraceCapture trace(kMainTraceKey);
    EXPECT_EQ(kDeviceLabelPrinter, m_pController->GetDeviceType());
    ASSERT_TRUE(m_pController->Connect());
    EXPECT_TRUE(m_pController->IsConnected());
    EXPECT_TRUE(m_pController->Connect());
    EXPECT_EQ(1, trace.Count("already Connect"));
    EXPECT_EQ(1, m_emulator.GetModelQueryCount());
    m_pController->Disconnect();
    EXPECT_FALSE(m_pController->IsConnected());
    ExpectClosed();
}

TEST_F(CLabelPrinterControllerTest, PrinterWithItsCoverOpenIsNotConnected)
{
    TraceCapture trace(kMainTraceKey);
    m_emulator.SetStatus(0x40);
    EXPECT_FALSE(m_pController->Connect());
    EXPECT_FALSE(m_pController->IsConnected());
    // The trace tells a printer that answered with an error from one that is not there.
    EXPECT_EQ(1, trace.Count("Fail : status error Cover Open"));
    EXPECT_EQ(0, trace.Count("Fail : Port open error"));

    // The job in hand is answered "error", with the printer's own reason.
    XStringA strAnswer;
    EXPECT_EQ(kResultError, RunJob("{\"id\":3,\"functions\":{\"f\":{\"printBuffer\":[]}}}", strAnswer));
    EXPECT_TRUE(
        strAnswer.EndsWith("\"Result\":\"error\",\"Printed\":0,\"Failure\":{\"code\":3,\"kind\":\"status\","
                           "\"reason\":\"Cover Open\"}}"))
        << strAnswer.GetBuffer();
    EXPECT_EQ("", Printed());
}

TEST_F(CLabelPrinterControllerTest, DispatchTraces)
{
    ASSERT_TRUE(m_pController->Connect());
    TraceCapture trace(kMainTraceKey);
    EXPECT_EQ(kResultErrorJsonData, CallOld("PrintDeviceFont", "10|20|3|1|1|0|1"));
    EXPECT_EQ(1, trace.Count("CLabelPrinterController::CallOldAPI"));
    EXPECT_EQ(1, trace.Count("mismatch parameters count : 7/8"));
    EXPECT_EQ(kResultErrorJsonData, CallOld("printdevicefont", "10|20|3|1|1|0|1|Hi"));
    EXPECT_EQ(1,
              trace.Count("invalid function name in printdevicefont of (RequestId=7, ResponseId=ABCDEFGH)"));
    EXPECT_EQ(kResultError, CallOld("PrintDeviceFont", "10|20|3|0|1|0|1|Hi"));
    EXPECT_EQ(1, trace.Count("PrintDeviceFont functions result fail (RequestId=7, ResponseId=ABCDEFGH)"));

    EXPECT_EQ(kResultErrorJsonData, CallNew("printBuffer", "1"));
    EXPECT_EQ(1, trace.Count("mismatch parameters count : 1/0"));
    EXPECT_EQ(kResultErrorJsonData, CallNew("setBackFeedOption", "1|2|3"));
    EXPECT_EQ(1, trace.Count("mismatch parameters count : 3/1"));
    EXPECT_EQ(2, trace.Count("CLabelPrinterController::CallNewAPI"));

    // Arguments of the wrong kind, a character set out of range and hex that does not decode fail without
    // a trace; an operation that refuses its values fails with one.
    const std::string before = trace.Text();
    EXPECT_EQ(kResultError, CallNew("drawDeviceFont", "Hello|10|20|3|1|1|0|yes|false|1"));
    EXPECT_EQ(kResultError, CallNew("setCharacterset", "11|1"));
    EXPECT_EQ(kResultError, CallNew("directDrawHex", "1B4"));
    EXPECT_EQ(before, trace.Text());
    EXPECT_EQ(kResultError, CallNew("drawDataMatrix", "DM|1|2|5|3"));
    EXPECT_EQ(1, trace.Count("drawDataMatrix functions result fail (RequestId=7, ResponseId=ABCDEFGH)"));
}

TEST_F(CLabelPrinterControllerTest, StatusChecksShowTheStatusText)
{
    ASSERT_TRUE(m_pController->Connect());
    TraceCapture trace(kMainTraceKey);
    EXPECT_EQ(kResultSuccess, CallOld("checkStatus", ""));
    EXPECT_EQ(kResultSuccess, CallNew("checkLabelStatus", "any|thing"));
    EXPECT_TRUE(m_sink.Messages().empty());

    m_emulator.SetStatus(0x40);
    EXPECT_EQ(kResultError, CallOld("checkStatus", ""));
    EXPECT_EQ(1, trace.Count("checkStatus functions result fail"));
    m_emulator.SetStatus(0x80);
    EXPECT_EQ(kResultError, CallNew("checkLabelStatus", ""));
    EXPECT_EQ(0, trace.Count("checkLabelStatus functions result fail"));
    EXPECT_EQ((std::vector<std::string>{"Printer1: Cover Open", "Printer1: Paper Empty"}), m_sink.Messages());
}

TEST_F(CLabelPrinterControllerTest, ReadStatusCollectsWhatThePrinterSends)
{
    ASSERT_TRUE(m_pController->Connect());
    TraceCapture trace(kMainTraceKey);
    XStringA strReadText;

    // Every code asked for came and none is an error.
    m_emulator.SendUnasked(std::string(2, '\0'));
    EXPECT_EQ(kResultSuccess, CallOld("ReadStatus", "30000|2", &strReadText));
    EXPECT_EQ("0, 0", std::string(strReadText.GetBuffer()));

    // An error code ends the wait at once.
    m_emulator.SendUnasked("\x80");
    EXPECT_EQ(kResultError, CallOld("ReadStatus", "30000|2", &strReadText));
    EXPECT_EQ("1, 100", std::string(strReadText.GetBuffer()));
    EXPECT_EQ(1, trace.Count("Paper Empty in ReadStatus of (RequestId=7, ResponseId=ABCDEFGH)"));
    const JobFailure paperEmpty = m_pController->TakeFailure();
    EXPECT_EQ("status", std::string(paperEmpty.strKind.GetBuffer()));
    EXPECT_EQ("Paper Empty", std::string(paperEmpty.strReason.GetBuffer()));
    EXPECT_EQ("ReadStatus", std::string(paperEmpty.strName.GetBuffer()));

    // Two codes of three, then nothing: the time-out ends the wait and the missing code fails the call.
    m_emulator.SendUnasked(std::string(2, '\0'));
    EXPECT_EQ(kResultError, CallOld("ReadStatus", "2000|3", &strReadText));
    EXPECT_EQ("0, 0, 100", std::string(strReadText.GetBuffer()));
    EXPECT_EQ(1, trace.Count("timeout(2000) in ReadStatus of (RequestId=7, ResponseId=ABCDEFGH)"));
    EXPECT_EQ(1, trace.Count("nReadStatus=0, 0, 100 of (RequestId=7, ResponseId=ABCDEFGH)"));
    EXPECT_EQ(1, trace.Count("Unknown error in ReadStatus of (RequestId=7, ResponseId=ABCDEFGH)"));
    // Silence is no status the printer reported.
    const JobFailure silence = m_pController->TakeFailure();
    EXPECT_EQ("nostatus", std::string(silence.strKind.GetBuffer()));
    EXPECT_EQ("no status code came within 2000 ms", std::string(silence.strReason.GetBuffer()));
    EXPECT_EQ(2, trace.Count("ReadStatus functions result fail"));

    // A time-out of 0, or a negative one, waits the default time; fewer than one code collects one.
    m_emulator.SendUnasked(std::string(1, '\0'));
    EXPECT_EQ(kResultSuccess, CallOld("ReadStatus", "0|1", &strReadText));
    EXPECT_EQ(1,
              trace.Count("timeout change(0 => 5000) in ReadStatus of (RequestId=7, ResponseId=ABCDEFGH)"));
    m_emulator.SendUnasked(std::string(1, '\0'));
    EXPECT_EQ(kResultSuccess, CallOld("ReadStatus", "-5|-3", &strReadText));
    EXPECT_EQ("0", std::string(strReadText.GetBuffer()));
    EXPECT_EQ(1, trace.Count("timeout change(-5 => 5000)"));

    // A time-out of days would hold the printer, and every job queued behind this one, for days.
    m_emulator.SendUnasked(std::string(1, '\0'));
    EXPECT_EQ(kResultSuccess, CallOld("ReadStatus", "2147483647|1", &strReadText));
    EXPECT_EQ(1, trace.Count("timeout change(2147483647 => 60000)"));
}

TEST_F(CLabelPrinterControllerTest, JobOfTheFirstSetPrints)
{
    XStringA strAnswer;
    const int nCode = RunJob(
        "{\"id\":11,\"mode\":1,\"functions\":{"
        "\"f0\":{\"ClearBuffer\":[]},"
        "\"f1\":{\"PrintDeviceFont\":[10,20,3,1,1,0,1,\"Hi\"]},"
        "\"f2\":{\"PrintBlock\":[\"1|2|3|4\",3,5]},"
        "\"f3\":{\"Prints\":[1,1]}}}",
        strAnswer);
    EXPECT_EQ(kResultSuccess, nCode);
    EXPECT_TRUE(strAnswer.EndsWith("\"Result\":\"success\"}")) << strAnswer.GetBuffer();
    ExpectClosed();
    ExpectPrinted("CB\r\nT10,20,3,1,1,0,0,N,B,F,'Hi'\r\nBD1,2,3,4,S,5\r\nP1,1\r\n");
}

TEST_F(CLabelPrinterControllerTest, JobOfTheSecondSetReportsItsFailingCall)
{
    XStringA strAnswer;
    const int nCode = RunJob(
        "{\"id\":12,\"functions\":{"
        "\"f0\":{\"setSpeed\":[4]},"
        "\"f1\":{\"drawDeviceFont\":[\"Hello\",10,20,\"3\",1,1,0,true,false,1]},"
        "\"f2\":{\"setSpeed\":[\"fast\"]},"
        "\"f3\":{\"printBuffer\":[]}}}",
        strAnswer);
    EXPECT_EQ(kResultError, nCode);
    EXPECT_TRUE(strAnswer.EndsWith(
        "\"Result\":\"error\",\"Printed\":0,\"Failure\":{\"call\":\"f2\",\"name\":\"setSpeed\",\"code\":3,"
        "\"kind\":\"argument\",\"reason\":\"argument speed is not an integer\","
        "\"argument\":\"speed\"}}"))
        << strAnswer.GetBuffer();
    ExpectClosed();
    // The label the refused setting belonged to is dropped with it.
    ExpectPrinted("");
}

// A first-set job whose drawing fails and whose print then goes through reports the failure.
TEST_F(CLabelPrinterControllerTest, FirstSetJobKeepsAFailureBeforeItsPrint)
{
    XStringA strAnswer;
    EXPECT_EQ(kResultError, RunJob("{\"id\":13,\"mode\":1,\"functions\":{"
                                   "\"f0\":{\"PrintDeviceFont\":[10,20,3,0,1,0,1,\"Hi\"]},"
                                   "\"f1\":{\"Prints\":[1,1]}}}",
                                   strAnswer));
    EXPECT_TRUE(strAnswer.Find("\"Result\":\"error\"") >= 0) << strAnswer.GetBuffer();
    ExpectClosed();
    ExpectPrinted("");
}

// "error" means that no label lacking a part was printed: a call that fails spoils the label it draws,
// and the print of that label drops it. Labels printed before stay printed, and the answer counts them.
TEST_F(CLabelPrinterControllerTest, ALabelWhoseCallFailedIsNotPrinted)
{
    const std::string strHi = "T10,20,3,1,1,0,0,N,B,F,'Hi'\r\n";
    const char* const pszHi = "{\"PrintDeviceFont\":[10,20,3,1,1,0,1,\"Hi\"]}";
    const char* const pszRefused = "{\"PrintDeviceFont\":[10,20,3,0,1,0,1,\"Hi\"]}";
    const char* const pszPrint = "{\"Prints\":[1,1]}";
    auto firstSet = [](std::initializer_list<const char*> calls) {
        std::string strBody = "{\"id\":21,\"mode\":1,\"functions\":{";
        int i = 0;
        for (const char* pszCall : calls) {
            if (i > 0) strBody += ",";
            strBody += "\"f" + std::to_string(i++) + "\":" + pszCall;
        }
        return strBody + "}}";
    };
    struct Row
    {
        const char* pszCase;
        std::string strBody;
        bool bPrintAfterFailedCall;
        bool bAllowFileCalls;
        std::string strPrinted;
        const char* pszAnswerEnd;  // from "Printed" to the failing call's name
    };
    const Row rows[] = {
        {"second set: an argument that is not an integer",
         "{\"id\":22,\"functions\":{\"f0\":{\"drawDeviceFont\":[\"Hello\",10,20,\"3\",1,1,0,true,false,1]},"
         "\"f1\":{\"drawDeviceFont\":[\"Hello\",\"x\",20,\"3\",1,1,0,true,false,1]},\"f2\":{\"printBuffer\":["
         "]}}}",
         false, true, "", "\"Printed\":0,\"Failure\":{\"call\":\"f1\",\"name\":\"drawDeviceFont\""},
        {"first set: a forbidden picture file",
         firstSet({pszHi, "{\"PrintImageLib\":[10,10,\"/nonexistent/logo.png\",1,1]}", pszPrint}), false,
         false, "", "\"Printed\":0,\"Failure\":{\"call\":\"f1\",\"name\":\"PrintImageLib\""},
        {"a failure after one printed label", firstSet({pszHi, pszPrint, pszRefused, pszHi, pszPrint}), false,
         true, strHi + "P1,1\r\n", "\"Printed\":1,\"Failure\":{\"call\":\"f2\",\"name\":\"PrintDeviceFont\""},
        {"a cleared label is drawn anew", firstSet({pszRefused, "{\"ClearBuffer\":[]}", pszHi, pszPrint}),
         false, true, "CB\r\n" + strHi + "P1,1\r\n",
         "\"Printed\":1,\"Failure\":{\"call\":\"f0\",\"name\":\"PrintDeviceFont\""},
        {"PrintAfterFailedCall=1 prints it the older way", firstSet({pszHi, pszRefused, pszPrint}), true,
         true, strHi + "P1,1\r\n", "\"Printed\":1,\"Failure\":{\"call\":\"f1\",\"name\":\"PrintDeviceFont\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        m_emulator.ClearRecorded();
        m_pController->SetPrintAfterFailedCall(row.bPrintAfterFailedCall);
        m_pController->SetAllowFileCalls(row.bAllowFileCalls);
        XStringA strAnswer;
        EXPECT_EQ(kResultError, RunJob(row.strBody, strAnswer));
        EXPECT_TRUE(strAnswer.Find(row.pszAnswerEnd) >= 0) << strAnswer.GetBuffer();
        ExpectClosed();
        ExpectPrinted(row.strPrinted);
    }
}

// What JSON writers send for text outside ASCII: \u escapes, surrogate pairs for characters beyond the
// first plane. They reach the printer in the code page; what it lacks becomes its default character.
TEST_F(CLabelPrinterControllerTest, UnicodeEscapesReachThePrinterDecoded)
{
    XStringA strAnswer;
    EXPECT_EQ(
        kResultSuccess,
        RunJob("{\"id\":14,\"functions\":{"
               "\"f0\":{\"drawDeviceFont\":[\"caf\\u00e9 \\ud83d\\ude00 \\ud800 C:\\data\",10,20,\"3\",1,1,0,"
               "\"false\",\"false\",0]},"
               "\"f1\":{\"printBuffer\":[]}}}",
               strAnswer));
    ExpectClosed();
    ExpectPrinted("T10,20,3,1,1,0,0,N,N,F,'caf\xE9 ? ? C:\\data'\r\nP1,1\r\n");
}

TEST_F(CLabelPrinterControllerTest, RawDataJobsArriveUnchanged)
{
    struct Row
    {
        const char* pszCase;
        const char* pszBody;
        std::string strBytes;
        int nCode;
    };
    const Row rows[] = {
        {"hex with spaces, every byte value", "{\"id\":1,\"mode\":2,\"data\":\"7C 80 FF 00 41 0D 0A\"}",
         std::string("|\x80\xFF\0A\r\n", 7), kResultSuccess},
        {"hex without line end gets one", "{\"id\":2,\"mode\":2,\"data\":\"7c41\"}", "|A\r\n",
         kResultSuccess},
        {"hex that does not decode", "{\"id\":3,\"mode\":2,\"data\":\"7C4\"}", "", kResultError},
        {"text keeps its separator", "{\"id\":4,\"mode\":0,\"data\":\"~A|B\"}", "~A|B\r\n", kResultSuccess},
        {"text in the code page", "{\"id\":5,\"mode\":1,\"data\":\"\xC3\xA9\"}", "\xE9\r\n", kResultSuccess},
        {"data without a mode is not of the second set", "{\"id\":6,\"data\":\"~A\"}", "",
         kResultErrorJsonData},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        m_emulator.ClearRecorded();
        XStringA strAnswer;
        EXPECT_EQ(row.nCode, RunJob(row.pszBody, strAnswer));
        ExpectClosed();
        ExpectPrinted(row.strBytes);
    }
}

TEST_F(CLabelPrinterControllerTest, SampleLabel)
{
    EXPECT_TRUE(m_pController->PrintSample());
    ExpectPrintedAroundSampleTexts(kSampleLabel);
    // Two bold texts: "Printing" measured and compressed, "Test..." plain, uncompressed and taller by the
    // 16 rows the plain method adds.
    std::vector<Graphic> texts;
    WithoutSampleTexts(m_emulator.GetRecorded(), &texts);
    ASSERT_EQ(2u, texts.size());
    EXPECT_TRUE(texts[0].bCompressed);
    EXPECT_EQ(100, texts[0].x);
    EXPECT_EQ(100, texts[0].y);
    EXPECT_FALSE(texts[1].bCompressed);
    EXPECT_EQ(100, texts[1].x);
    EXPECT_EQ(380, texts[1].y);
    EXPECT_GE(texts[1].nRows, texts[0].nRows + 16);
    for (const Graphic& text : texts) {
        EXPECT_GT(text.nRows, 0);
        EXPECT_GT(CountSetBits(text.body), 0);
    }
    EXPECT_FALSE(m_pController->IsConnected());
    EXPECT_FALSE(m_pController->IsBusy());
    ExpectClosed();

    m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
    EXPECT_FALSE(m_pController->PrintSample());
    EXPECT_FALSE(m_pController->IsBusy());
}

// The sample label asked for while a job runs waits for the job: both arrive whole, one after the other.
TEST_F(CLabelPrinterControllerTest, SampleLabelWaitsForTheRunningJob)
{
    std::unique_ptr<CWebPrintData> job = CWebPrintData::Create("Printer1",
                                                               "{\"id\":21,\"mode\":1,\"functions\":{"
                                                               "\"f0\":{\"PrintDirect\":[\"JOB-START\",1]},"
                                                               "\"f1\":{\"ReadStatus\":[30000,1]},"
                                                               "\"f2\":{\"PrintDirect\":[\"JOB-END\",1]}}}");
    ASSERT_NE(nullptr, job);
    const XStringA strResponseId = job->GetResponseId();
    m_store.Register("Printer1", "21", strResponseId);
    m_pController->AddJob(std::move(job));

    // The job has begun and waits for a status byte; the sample label is asked for meanwhile.
    ASSERT_TRUE(WaitPrinted([](const std::string& strPrinted) { return strPrinted == "JOB-START\r\n"; }));
    std::thread sample([this] { EXPECT_TRUE(m_pController->PrintSample()); });
    EXPECT_TRUE(WaitUntil([this] { return m_pController->IsBusy(); }, kWaitMs));
    EXPECT_EQ("JOB-START\r\n", Printed());

    // The status byte lets the job finish; then the sample label prints.
    m_emulator.SendUnasked(std::string(1, '\0'));
    sample.join();
    ExpectPrintedAroundSampleTexts("JOB-START\r\nJOB-END\r\n" + kSampleLabel);
    XStringA strAnswer;
    EXPECT_EQ(kResultSuccess, m_store.WaitForCompletion(strResponseId, kWaitMs, strAnswer));
    ExpectClosed();
}

// A job queued while the sample label prints runs after it.
TEST_F(CLabelPrinterControllerTest, JobQueuedDuringTheSampleRunsAfterIt)
{
    std::thread sample([this] { EXPECT_TRUE(m_pController->PrintSample()); });
    // The sample's first byte has gone out: the printer is the sample's.
    EXPECT_TRUE(WaitPrinted([](const std::string& strPrinted) { return strPrinted.starts_with("CB\r\n"); }));
    XStringA strAnswer;
    EXPECT_EQ(
        kResultSuccess,
        RunJob("{\"id\":22,\"mode\":1,\"functions\":{\"f0\":{\"PrintDirect\":[\"JOB\",1]}}}", strAnswer));
    sample.join();
    ExpectPrintedAroundSampleTexts(kSampleLabel + "JOB\r\n");
}

// Two printers on one port take turns: with 200 jobs queued on each at once, every job's two writes
// stand together in the record, and every job is answered "success".
TEST_F(CLabelPrinterControllerTest, TwoPrintersOnOnePortKeepEachJobTogether)
{
    constexpr int kJobs = 200;
    auto pSecond = std::make_unique<CLabelPrinterController>(m_store, m_sink);
    pSecond->SetDeviceInfo(
        CDeviceInfo("Printer2", kDeviceLabelPrinter, kModel, kPortTypeNet, m_emulator.GetPortName()));
    CLabelPrinterController* controllers[2] = {m_pController.get(), pSecond.get()};
    std::vector<std::string> expected[2];
    std::vector<XStringA> responseIds[2];
    auto queue = [&](int nPrinter) {
        for (int i = 0; i < kJobs; ++i) {
            const std::string strTag = "P" + std::to_string(nPrinter) + "-J" + std::to_string(i);
            const std::string strBody = "{\"id\":" + std::to_string(i) + ",\"mode\":1,\"functions\":{" +
                                        "\"f0\":{\"PrintDirect\":[\"" + strTag + "-begin\",1]}," +
                                        "\"f1\":{\"PrintDirect\":[\"" + strTag + "-end\",1]}}}";
            std::unique_ptr<CWebPrintData> job =
                CWebPrintData::Create(nPrinter == 0 ? "Printer1" : "Printer2", strBody.c_str());
            ASSERT_NE(nullptr, job);
            responseIds[nPrinter].push_back(job->GetResponseId());
            m_store.Register(nPrinter == 0 ? "Printer1" : "Printer2", std::to_string(i).c_str(),
                             job->GetResponseId());
            expected[nPrinter].push_back(strTag + "-begin\r\n" + strTag + "-end\r\n");
            controllers[nPrinter]->AddJob(std::move(job));
        }
    };
    std::thread first(queue, 0);
    std::thread second(queue, 1);
    first.join();
    second.join();

    for (const auto& ids : responseIds) {
        for (const XStringA& strId : ids) {
            XStringA strAnswer;
            EXPECT_EQ(kResultSuccess, m_store.WaitForCompletion(strId, kWaitMs, strAnswer))
                << strId.GetBuffer();
        }
    }
    // The record is the jobs of both printers, each printer's in its order, each job in one piece.
    const std::string strRecord = Printed();
    std::size_t nAt = 0;
    std::size_t nNext[2] = {0, 0};
    while (nAt < strRecord.size()) {
        bool bMatched = false;
        for (int p = 0; p < 2 && !bMatched; ++p) {
            if (nNext[p] == expected[p].size() ||
                strRecord.compare(nAt, expected[p][nNext[p]].size(), expected[p][nNext[p]]) != 0)
                continue;
            nAt += expected[p][nNext[p]++].size();
            bMatched = true;
        }
        ASSERT_TRUE(bMatched) << "a job broken up at byte " << nAt << ": "
                              << strRecord.substr(nAt > 40 ? nAt - 40 : 0, 120);
    }
    EXPECT_EQ(static_cast<std::size_t>(kJobs), nNext[0]);
    EXPECT_EQ(static_cast<std::size_t>(kJobs), nNext[1]);
    pSecond.reset();
}

// A connection kept open after a run serves the next run: no new connection and no model query, but the
// status is read again, so a printer that ran out of paper meanwhile fails the job before any byte goes
// out. A connection that ended meanwhile is made anew, with the model asked again.
TEST_F(CLabelPrinterControllerTest, KeptConnectionServesTheNextRun)
{
    m_pController->SetKeepOpenTime(std::chrono::minutes(10));
    const std::string strJob = "{\"id\":5,\"mode\":1,\"functions\":{\"f0\":{\"PrintDirect\":[\"JOB\",1]}}}";
    XStringA strAnswer;
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer));
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer));
    EXPECT_EQ(1, m_emulator.GetAcceptedCount());
    EXPECT_EQ(1, m_emulator.GetModelQueryCount());
    EXPECT_EQ(1, m_emulator.GetOpenConnectionCount());
    // Each job: the status before it and the one that confirms it.
    EXPECT_EQ(4, m_emulator.GetStatusQueryCount());

    m_emulator.SetStatus(0x80);
    EXPECT_EQ(kResultError, RunAlone(strJob, strAnswer));
    EXPECT_NE(nullptr, strstr(strAnswer.GetBuffer(), "\"kind\":\"status\",\"reason\":\"Paper Empty\""))
        << strAnswer.GetBuffer();
    EXPECT_EQ("JOB\r\nJOB\r\n", Printed());
    ExpectClosed();

    m_emulator.SetStatus(0x00);
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer)) << strAnswer.GetBuffer();
    m_emulator.CloseConnections();
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer)) << strAnswer.GetBuffer();
    EXPECT_EQ(3, m_emulator.GetModelQueryCount());
    EXPECT_EQ("JOB\r\nJOB\r\nJOB\r\nJOB\r\n", Printed());
}

// The kept connection closes once the printer has been idle for the keep-open time, when the controller
// goes, and at once for a sample print, which does not wait out the keep-open time.
TEST_F(CLabelPrinterControllerTest, KeptConnectionClosesWhenIdleOrNeeded)
{
    const std::string strJob = "{\"id\":6,\"mode\":1,\"functions\":{\"f0\":{\"PrintDirect\":[\"JOB\",1]}}}";
    XStringA strAnswer;
    m_pController->SetKeepOpenTime(std::chrono::milliseconds(300));
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer));
    ExpectClosed();

    m_pController->SetKeepOpenTime(std::chrono::minutes(10));
    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer));
    EXPECT_EQ(1, m_emulator.GetOpenConnectionCount());
    auto sample = std::async(std::launch::async, [this] { return m_pController->PrintSample(); });
    ASSERT_EQ(std::future_status::ready, sample.wait_for(std::chrono::milliseconds(kWaitMs)));
    EXPECT_TRUE(sample.get());
    ExpectClosed();

    ASSERT_EQ(kResultSuccess, RunAlone(strJob, strAnswer));
    EXPECT_EQ(1, m_emulator.GetOpenConnectionCount());
    m_pController.reset();
    ExpectClosed();
}

TEST(CLabelPrinterControllerFactoryTest, MakesControllersForLabelPrintersOnly)
{
    CRequestResultStore store;
    RecordingMessageSink sink;
    CLabelPrinterControllerFactory factory(store, sink);
    for (int nType : {kDeviceLabelPrinter, kDeviceMobileLabelPrinter}) {
        std::unique_ptr<CDeviceController> controller =
            factory.CreateController(CDeviceInfo("P", nType, "VL-420", kPortTypeNet, "127.0.0.1:9100"));
        ASSERT_NE(nullptr, dynamic_cast<CLabelPrinterController*>(controller.get()));
        EXPECT_EQ(kDeviceLabelPrinter, controller->GetDeviceType());
    }
    EXPECT_EQ(nullptr, factory.CreateController(CDeviceInfo("P", kDevicePosPrinter, "X", kPortTypeNet, "x")));
}

}  // namespace
