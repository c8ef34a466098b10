#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CPortInterface.h"
#include "TraceCapture.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

constexpr int kKey = 170;
// A read's time-out where the bytes come from another thread: far beyond any expected wait, since the
// read returns as soon as they are there; only a hang reaches it.
constexpr int kGenerousWait = 30000;

// A device in memory: WritePort follows a script of acceptances (a number of bytes, 0 for "nothing
// now", -1 for a failure; all bytes once the script runs out) and records what it took; ReadPort hands
// out the chunks a test feeds, one per call.
class CScriptedPort : public CPortInterface
{
public:
    CScriptedPort()
    {
        m_nPortId = kKey;
        m_nReadPeriod = 10;
    }
    ~CScriptedPort() override { StopReadThread(); }

    bool OpenPort() override
    {
        CPortInterface::OpenPort();
        m_bOpen = true;
        m_nConnectState = kConnectStateOnline;
        StartReadThread();
        CheckConnectionMode();
        return true;
    }
    void ClosePort() override
    {
        m_bOpen = false;
        CPortInterface::ClosePort();
    }

    int WritePort(const unsigned char* pBytes, int nLength, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_vecBlocks.push_back(nLength);
        int nTake = nLength;
        if (!m_dequeScript.empty()) {
            nTake = std::min(m_dequeScript.front(), nLength);
            m_dequeScript.pop_front();
        }
        if (nTake > 0)
            m_strTaken.append(reinterpret_cast<const char*>(pBytes), static_cast<std::size_t>(nTake));
        if (m_pfnAnswer != nullptr && nTake > 0) m_dequeInput.push_back(m_pfnAnswer(m_strTaken));
        return nTake;
    }

    int ReadPort(unsigned char* pBuffer, int nLength) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dequeInput.empty()) return 0;
        std::string& chunk = m_dequeInput.front();
        const int nCount = std::min(static_cast<int>(chunk.size()), nLength);
        std::copy_n(chunk.data(), nCount, pBuffer);
        chunk.erase(0, static_cast<std::size_t>(nCount));
        if (chunk.empty()) m_dequeInput.pop_front();
        return nCount;
    }

    void Script(std::vector<int> vecScript)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dequeScript.assign(vecScript.begin(), vecScript.end());
    }
    void Feed(const std::string& strBytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dequeInput.push_back(strBytes);
    }
    // Answers every write with what the function makes of all bytes taken so far.
    void AnswerWith(std::string (*pfnAnswer)(const std::string&)) { m_pfnAnswer = pfnAnswer; }
    std::string Taken()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strTaken;
    }
    std::vector<int> Blocks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_vecBlocks;
    }

private:
    std::mutex m_mutex;
    std::deque<int> m_dequeScript;
    std::deque<std::string> m_dequeInput;
    std::vector<int> m_vecBlocks;
    std::string m_strTaken;
    std::string (*m_pfnAnswer)(const std::string&) = nullptr;
};

std::string Pattern(int nLength)
{
    std::string strBytes;
    for (int i = 0; i < nLength; ++i) strBytes.push_back(static_cast<char>('A' + i % 23));
    return strBytes;
}

const unsigned char* Bytes(const std::string& str)
{
    return reinterpret_cast<const unsigned char*>(str.data());
}

class CPortInterfaceTest : public ::testing::Test
{
protected:
    void OpenWithDeviceZero(bool bReadThread = true)
    {
        m_port.SetUseReadThread(bReadThread);
        ASSERT_TRUE(m_port.OpenPort());
        m_port.SetDeviceUsed(true);
    }

    CScriptedPort m_port;
};

TEST_F(CPortInterfaceTest, WriteSplitsIntoChunks)
{
    OpenWithDeviceZero();
    const std::string strJob = Pattern(10000);
    EXPECT_EQ(10000, m_port.Write(Bytes(strJob), 10000));
    EXPECT_EQ((std::vector<int>{4096, 4096, 1808}), m_port.Blocks());
    EXPECT_EQ(strJob, m_port.Taken());
}

// A device that takes nothing for a while, then parts of blocks, still gets every byte once and in
// order; a failure ends the write with the bytes taken so far.
TEST_F(CPortInterfaceTest, WriteRetriesUntilTheDeviceTakesEverything)
{
    struct Case
    {
        const char* name;
        std::vector<int> script;
        int nExpected;
        const char* trace;
    };
    const Case cases[] = {
        {"nothing, then all", {0, 0, 0}, 10000, "Write buffer full continue (0/10000)"},
        {"parts of blocks", {1000, 0, 3096, 0, 0, 1}, 10000, "Write buffer full continue (1000/10000)"},
        {"failure after a part", {4096, 0, 100, -1}, 4196, "<ERROR> Return -1, Fail(4196/10000)"},
        {"other negative result", {-7}, 0, "<ERROR> Fail(0/10000)"},
    };
    const std::string strJob = Pattern(10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture traces(kKey);
        CScriptedPort port;
        port.OpenPort();
        port.Script(c.script);
        EXPECT_EQ(c.nExpected, port.Write(Bytes(strJob), 10000));
        EXPECT_EQ(strJob.substr(0, static_cast<std::size_t>(c.nExpected)), port.Taken());
        EXPECT_GE(traces.Count(c.trace), 1) << traces.Text();
        port.ClosePort();
    }
}

TEST_F(CPortInterfaceTest, WriteGivesUpOnADeviceThatTakesNothingForTheStallLimit)
{
    TraceCapture traces(kKey);
    OpenWithDeviceZero();
    m_port.SetWriteStallLimit(200);
    m_port.Script(
        {2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string strJob = Pattern(5000);
    EXPECT_EQ(2000, m_port.Write(Bytes(strJob), 5000));
    EXPECT_EQ(strJob.substr(0, 2000), m_port.Taken());
    EXPECT_EQ(1, traces.Count("the device took nothing for 200 ms"));
}

TEST_F(CPortInterfaceTest, InvalidWritesAndReadsAreRefused)
{
    TraceCapture traces(kKey);
    unsigned char buffer[4] = {};
    EXPECT_EQ(0, m_port.Write(buffer, 4));  // not open
    OpenWithDeviceZero();
    EXPECT_EQ(0, m_port.Write(buffer, 0));
    EXPECT_EQ(0, m_port.Write(nullptr, 4));
    EXPECT_EQ(0, m_port.Read(buffer, 0, 1000));
    EXPECT_EQ(0, m_port.Read(nullptr, 4, 1000));
    EXPECT_EQ(5, traces.Count("<ERROR> -fail to invalid parameters"));
    EXPECT_TRUE(m_port.Blocks().empty());
}

TEST_F(CPortInterfaceTest, ReadQueueCollectsBytesArrivingInParts)
{
    OpenWithDeviceZero();
    std::thread device([this] {
        m_port.Feed("ab");
        std::this_thread::sleep_for(50ms);
        m_port.Feed("cde");
    });
    unsigned char buffer[6] = {};
    EXPECT_EQ(5, m_port.Read(buffer, 5, kGenerousWait));
    device.join();
    EXPECT_EQ("abcde", std::string(reinterpret_cast<char*>(buffer)));

    CZPNQueue queue;
    m_port.Feed("fgh");
    EXPECT_EQ(2, m_port.Read(queue, 2, kGenerousWait));
    EXPECT_EQ(1, m_port.Read(queue, 1, kGenerousWait));
    EXPECT_EQ("fgh", std::string(reinterpret_cast<const char*>(queue.GetData()), 3));
}

TEST_F(CPortInterfaceTest, ReadTimesOutWithWhatArrived)
{
    TraceCapture traces(kKey);
    OpenWithDeviceZero();
    unsigned char buffer[4] = {};
    EXPECT_EQ(0, m_port.Read(buffer, 1, 300));
    EXPECT_EQ(1, traces.Count("<ERROR> -fail (0/1)"));
    m_port.Feed("xy");
    // The read thread has delivered both bytes before the read starts, so the short time-out below
    // only ends the wait for the two that never come.
    ASSERT_TRUE(WaitUntil([this] { return m_port.GetInputAvailable() == 2; }, kGenerousWait));
    EXPECT_EQ(2, m_port.Read(buffer, 4, 300));
    EXPECT_EQ(1, traces.Count("<ERROR> -fail (2/4)"));
}

// Without a read thread the caller's read pulls from the device itself.
TEST_F(CPortInterfaceTest, ReadWithoutThreadNeverPassesTheCallersBuffer)
{
    OpenWithDeviceZero(false);
    m_port.Feed("0123456789");
    unsigned char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(4, m_port.Read(buffer, 4, 500));
    EXPECT_EQ("0123", std::string(reinterpret_cast<char*>(buffer), 4));
    EXPECT_EQ(0xEE, buffer[4]);

    // The queue form with request 0 takes whatever the first non-empty device read brought: the rest
    // of that chunk.
    CZPNQueue queue;
    EXPECT_EQ(6, m_port.Read(queue, 0, 500));
    EXPECT_EQ("456789", std::string(reinterpret_cast<const char*>(queue.GetData()), 6));
    m_port.Feed("xyz");
    EXPECT_EQ(0, m_port.Read(buffer, 0, 500));
}

std::string BoxAnswer(const std::string& strTaken)
{
    return strTaken == "\x1D\x49\x04" ? std::string("\x5F\x01\x02\x03\x10\x05", 6) : std::string();
}
std::string PrinterAnswer(const std::string& strTaken)
{
    return strTaken == "\x1D\x49\x04" ? std::string("\x5F\x01\x02\x03\x0F\x05", 6) : std::string();
}

TEST_F(CPortInterfaceTest, DetectionAtOpenFindsTheInterfaceBox)
{
    struct Case
    {
        const char* name;
        std::string (*answer)(const std::string&);
        int nMode;
    };
    const Case cases[] = {
        {"box", &BoxAnswer, kConnectModeInterfaceBox},
        {"other answer", &PrinterAnswer, kConnectModeDetect},
        {"no answer", nullptr, kConnectModeDetect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the read thread the answer is read on the caller's thread, so the detection's own
        // 300 ms wait never depends on how soon a busy machine schedules another thread.
        CScriptedPort port;
        port.SetUseReadThread(false);
        port.AnswerWith(c.answer);
        port.SetConnectMode(kConnectModeDetect);
        ASSERT_TRUE(port.OpenPort());
        EXPECT_EQ(c.nMode, port.GetConnectMode());
        EXPECT_EQ("\x1D\x49\x04", port.Taken());
        // The box's parser unpacks framed payloads (a control packet of an unknown command goes to
        // device 0 whole); a printer's parser passes bytes unchanged, and no leftover answer is there.
        port.SetDeviceUsed(true);
        port.Feed(std::string("ZPN\x00\x00\x02hi", 8));
        unsigned char buffer[8] = {};
        const int nRead = port.Read(buffer, 8, 300);
        const std::string strExpected =
            c.nMode == kConnectModeInterfaceBox ? std::string("hi") : std::string("ZPN\x00\x00\x02hi", 8);
        EXPECT_EQ(strExpected, std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(nRead)));
        port.ClosePort();
    }
}

}  // namespace
