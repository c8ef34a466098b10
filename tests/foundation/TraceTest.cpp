/*
 * Writes trace lines and binary dumps through the trace functions and compares the files they
 * leave in a temporary folder. The fixture sets the program home and a fake clock, and closes the
 * keys afterwards, because the registry, the home and the clock outlive a single test. Log file
 * names carry the month, day, hour and minute of the fake clock, so moving it decides when a new
 * name can arise. Later tests cover failing writes, roll-over, clean-up of old files, batches that
 * hold lines back, and several threads tracing at once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CTraceBatch.h"
#include "CTraceRegistry.h"
#include "ProgramLocation.h"
#include "TempFolder.h"
#include "Trace.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The trace's wall clock, moved by the tests: it starts at 14 December, 08:35:12.345 local time.
std::atomic<std::int64_t> g_nFakeMilliseconds{0};

// The registry takes a plain function pointer, so the time has to live in a global. It is atomic
// because several threads trace at once.
std::chrono::system_clock::time_point FakeNow()
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(g_nFakeMilliseconds.load()));
}

// Takes local time, as the expected file names and line stamps are local. Months are counted from
// 1 here and from 0 in tm, so 12 becomes 11.
void SetFakeTime(int month, int day, int hour, int minute, int second, int millisecond)
{
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime find out itself whether daylight saving applies on that date.
    local.tm_isdst = -1;
    // mktime gives whole seconds; the milliseconds are added after scaling, so 345 shows up as
    // ".345" in a line.
    g_nFakeMilliseconds = static_cast<std::int64_t>(std::mktime(&local)) * 1000 + millisecond;
}

void Advance(std::chrono::milliseconds by)
{
    g_nFakeMilliseconds += by.count();
}

// Port ids a long-running server reaches, one connection after another.
constexpr int kHighPortIds[] = {999, 1000, 1001, 9999, 10000, 10100, 10101, 65536};

// Every key a test here registers, so that each test starts with an empty registry.
const std::vector<int> kKeysUsed = [] {
    // TearDown closes exactly these keys, so a test that uses a new key has to add it here or its
    // trace stays open for the next test. The first loop covers 100 to 119, the range the thread
    // test also uses.
    std::vector<int> keys{1, kMainTraceKey};
    for (int key = 100; key < 120; ++key) {
        keys.push_back(key);
        keys.push_back(BinaryTraceKey(key));
    }
    for (int key : kHighPortIds) {
        keys.push_back(key);
        keys.push_back(BinaryTraceKey(key));
    }
    return keys;
}();

// Gives each test a temporary program home, the same starting time and, through TearDown, a
// registry without the traces of the test before.
class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The home has to be in place before a trace is registered, because empty and relative log
        // folders are resolved against it.
        SetProgramHome(m_home.Path().c_str());
        SetFakeTime(12, 14, 8, 35, 12, 345);
        CTraceRegistry::Instance().SetClock(&FakeNow);
    }

    void TearDown() override
    {
        // Closing comes first, while the fake clock and the home are still set: it writes out
        // queued lines, and the log folder is forgotten when the last trace goes.
        for (int key : kKeysUsed) CloseTrace(key);
        CTraceRegistry::Instance().SetClock(nullptr);
        SetProgramHome("");
    }

    std::string LogFile(const std::string& name) const { return m_home.File("Log/" + name); }
    std::string ReadLog(const std::string& name) const { return TempFolder::Read(LogFile(name)); }
    // Removing a file that is not there is no error for fs::remove, so a table row may ask for
    // absence without knowing what the row before left.
    void SetTraceTxt(bool present) const
    {
        if (present) {
            m_home.Write("trace.txt", "");
        } else {
            fs::remove(m_home.File("trace.txt"));
        }
    }
    std::vector<std::string> LogFileNames() const
    {
        std::vector<std::string> names;
        // With an error code, a missing Log folder gives an empty list instead of an exception;
        // tests rely on this to show that nothing was written.
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(m_home.File("Log"), missing))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified. Sorting goes by byte value, so capitals come first:
        // "UsbPort" before "my.tool".
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_home;
};

TEST_F(TraceTest, MainTraceWritesExactLinesAndPortKeysStaySilent)
{
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    TraceAt(kMainTraceKey, 1, false, "CUIThread::Run", 53, "start");
    // The %@ takes an XStringA. The null %s prints as nothing, so the expected line ends in the
    // blank that stands before it.
    TraceAt(kMainTraceKey, 1, true, "CDeviceManager::AddRequest", 7, "id %d of %@ %s", 42,
            XStringA("Printer1"), static_cast<const char*>(nullptr));
    // A message is cut at its first NUL byte.
    XStringA withNul("ab");
    // The explicit length of 3 is what gets the NUL and the text behind it into the string.
    withNul.Append("\0cd", 3);
    WriteTraceLine(kMainTraceKey, 1, "Op", 1, false, withNul);
    // Key 100 is not registered, so neither macro may add a line or create a second file.
    TRACE_DEVICE(100, "CPortNet::Open", "port %d", 100);
    TRACE_DEVICE_VERBOSE(100, "CPortNet::Open", "port %d", 100);

    EXPECT_EQ(
        "(08:35:12.345) CUIThread::Run(53) :  start\r\n"
        "(08:35:12.345) CDeviceManager::AddRequest(7) :  <ERROR> id 42 of Printer1 \r\n"
        "(08:35:12.345) Op(1) :  ab\r\n",
        ReadLog("OstraServer_1214_0835.log"));
    EXPECT_EQ(LogFileNames(), std::vector<std::string>{"OstraServer_1214_0835.log"});
    EXPECT_EQ(GetTraceFolder(), XStringA(m_home.File("Log").c_str()));
}

TEST_F(TraceTest, OpenTraceLevelFollowsTraceTxt)
{
    struct Row
    {
        const char* name;
        int level;
        bool traceTxt;
        bool honour;
        int expectedLevel;  // 0: not registered
    };
    const Row rows[] = {
        {"off stays off", 0, false, true, 0},
        {"normal", 1, false, true, 1},
        {"verbose", 2, false, true, 2},
        {"trace.txt turns off into normal", 0, true, true, 1},
        {"trace.txt turns normal into verbose", 1, true, true, 2},
        {"verbose stays verbose", 2, true, true, 2},
        {"trace.txt ignored without honour", 1, true, false, 1},
        {"trace.txt cannot save a negative level", -1, true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetTraceTxt(row.traceTxt);
        OpenTrace(row.level, 100, "NetPort", "", row.honour);
        // Probing one level above verbose shows that trace.txt lifts the level by one step at most
        // and stops at 2. For an expected level of 1, level 1 is on and levels 2 and 3 are off.
        for (int level = 1; level <= 3; ++level)
            EXPECT_EQ(IsTraceEnabled(100, level), level <= row.expectedLevel);
        // Without closing, the next row would change nothing, since a key that is already open
        // keeps its first registration.
        CloseTrace(100);
    }

    // The verbose kind reaches the file only at level 2.
    SetTraceTxt(true);
    // Both start at level 1 with trace.txt present. Port 100 honours it and rises to 2, so its
    // verbose line is written; port 101 stays at 1, which drops the verbose line but keeps the
    // error.
    OpenTrace(1, 100, "NetPort", "", true);
    OpenTrace(1, 101, "UsbPort", "", false);
    TRACE_DEVICE_VERBOSE(100, "CPortNet::Read", "more");
    TRACE_DEVICE_VERBOSE(101, "CPortUsb::Read", "more");
    TRACE_DEVICE_ERROR(101, "CPortUsb::Read", "failed");
    EXPECT_NE(ReadLog("NetPort_1214_0835.log").find(":  more\r\n"), std::string::npos);
    EXPECT_EQ(ReadLog("UsbPort_1214_0835.log").find("more"), std::string::npos);
    EXPECT_NE(ReadLog("UsbPort_1214_0835.log").find(":  <ERROR> failed\r\n"), std::string::npos);
}

TEST_F(TraceTest, DroppedMessageIsNeverFormatted)
{
    // Formatting would read the text behind this pointer and crash.
    const char* invalid = reinterpret_cast<const char*>(std::uintptr_t{1});
    // Three ways to be dropped follow: the main trace is not registered, key 105 is not
    // registered, and key 100 is open but below the verbose level.
    RegisterTrace(100, 1, "NetPort", "");
    TRACE("CUIThread::Run", "%s", invalid);
    TRACE_DEVICE(105, "CPortNet::Open", "%s", invalid);
    TRACE_DEVICE_VERBOSE(100, "CPortNet::Open", "%s", invalid);
    // Registration alone creates no file either; it appears with the first line written.
    EXPECT_TRUE(LogFileNames().empty());
}

TEST_F(TraceTest, FirstRegistrationWinsAndExeSuffixIsCut)
{
    RegisterTrace(100, 1, "First", "");
    // The second call changes neither the name nor the level, so the verbose line "two" below is
    // dropped.
    RegisterTrace(100, 2, "Second", "");
    // Just the ".exe" ending is cut; the dot in "my.tool" stays part of the name.
    RegisterTrace(101, 1, "Tool.exe", "");
    RegisterTrace(102, 1, "my.tool", "");
    TRACE_DEVICE(100, "A::B", "one");
    TRACE_DEVICE_VERBOSE(100, "A::B", "two");
    TRACE_DEVICE(101, "A::B", "x");
    TRACE_DEVICE(102, "A::B", "x");

    EXPECT_EQ(LogFileNames(), (std::vector<std::string>{"First_1214_0835.log", "Tool_1214_0835.log",
                                                        "my.tool_1214_0835.log"}));
    EXPECT_EQ(ReadLog("First_1214_0835.log").find("two"), std::string::npos);
}

TEST_F(TraceTest, LogFolderIsSetOnceAndForgottenWithTheLastTrace)
{
    struct Row
    {
        const char* name;
        std::string folder;
        std::string expected;
    };
    const TempFolder elsewhere;
    const Row rows[] = {
        {"empty: the program folder's Log", "", m_home.File("Log")},
        {"relative: inside the program folder", "Logs/", m_home.File("Logs")},
        {"absolute, one trailing separator dropped", elsewhere.Path() + "/", elsewhere.Path()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegisterTrace(100, 1, "NetPort", row.folder.c_str());
        // The folder was fixed by the registration before, so this one's different folder has no
        // effect, and its file lands beside the first trace's.
        RegisterTrace(101, 1, "UsbPort", m_home.File("ignored").c_str());
        EXPECT_EQ(GetTraceFolder(), XStringA(row.expected.c_str()));
        TRACE_DEVICE(101, "A::B", "x");
        EXPECT_TRUE(fs::exists(row.expected + "/UsbPort_1214_0835.log"));
        CloseTrace(100);
        // Key 101 is still open, so the folder is kept. It is forgotten after the next close,
        // which lets the next row choose its own.
        EXPECT_EQ(GetTraceFolder(), XStringA(row.expected.c_str()));
        CloseTrace(101);
        EXPECT_TRUE(GetTraceFolder().IsEmpty());
    }
}

TEST_F(TraceTest, UnwritableFolderDropsMessagesUntilItCanBeMade)
{
    // The log folder is made one level deep only, so a missing parent makes writing fail.
    const std::string folder = m_home.File("missing/Log");
    RegisterTrace(100, 1, "NetPort", folder.c_str());
    TRACE_DEVICE(100, "A::B", "lost");
    EXPECT_FALSE(fs::exists(folder));

    // Making the parent is enough: the next line creates the Log folder itself, without a new
    // registration. The lost line is not written later.
    fs::create_directory(m_home.File("missing"));
    TRACE_DEVICE(100, "A::B", "kept");
    const std::string written = TempFolder::Read(folder + "/NetPort_1214_0835.log");
    EXPECT_NE(written.find(":  kept\r\n"), std::string::npos);
    EXPECT_EQ(written.find("lost"), std::string::npos);
}

// A trace that cannot be written (here a file-size limit, as a full disk) says so once rather than once a
// line, and once more only after writing had worked again.
TEST_F(TraceTest, AFailingTraceIsReportedOnceUntilItWorksAgain)
{
    std::vector<std::string> reports;
    SetTraceFailureHandler(
        [&reports](const XStringA& message) { reports.emplace_back(message.GetBuffer()); });
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    ::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, writing past the size limit fails with an error, "File too large",
    // instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    // Sets the limit to the file's present size, so that the next append fails. Only the soft
    // limit is lowered, so it can be raised again afterwards. The file must exist already, which
    // is why a line is written before the first call.
    auto failingWrites = [&](const char* text, int count) {
        rlimit full = saved;
        full.rlim_cur = static_cast<rlim_t>(fs::file_size(LogFile("OstraServer_1214_0835.log")));
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &full));
        for (int i = 0; i < count; ++i) TRACE("A::B", "%s %d", text, i);
        ::setrlimit(RLIMIT_FSIZE, &saved);
    };

    TRACE("A::B", "written");
    failingWrites("dropped", 20);
    // Twenty failed lines give a single report.
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("OstraServer_1214_0835.log: File too large")) << reports[0];
    TRACE("A::B", "working again");
    // The successful write reports nothing itself but arms the report again, so the next three
    // failures add just one more.
    EXPECT_EQ(1u, reports.size());
    failingWrites("dropped again", 3);
    EXPECT_EQ(2u, reports.size());
    ::signal(SIGXFSZ, SIG_DFL);
    // The handler refers to the local vector, so it has to be taken out before the vector goes.
    SetTraceFailureHandler(nullptr);

    const std::string written = ReadLog("OstraServer_1214_0835.log");
    EXPECT_NE(std::string::npos, written.find("written"));
    EXPECT_NE(std::string::npos, written.find("working again"));
    EXPECT_EQ(std::string::npos, written.find("dropped"));
}

TEST_F(TraceTest, RollsOverBySizeInTheNextMinute)
{
    RegisterTrace(100, 1, "NetPort", "");
    RegisterTrace(101, 1, "UsbPort", "");
    TRACE_DEVICE(100, "A::B", "first");
    TRACE_DEVICE(101, "A::B", "first");
    // 100's file reaches the limit, 101's stays one byte short of it.
    const std::string big = LogFile("NetPort_1214_0835.log");
    fs::resize_file(big, 3 * 1024 * 1024);
    // The limit is 3145728 bytes, and this file has 3145727.
    fs::resize_file(LogFile("UsbPort_1214_0835.log"), 3 * 1024 * 1024 - 1);

    // The file is full, but a new one would get the same name within this minute, so the line is
    // still appended to the old file.
    TRACE_DEVICE(100, "A::B", "same minute");
    EXPECT_EQ(2u, LogFileNames().size());
    Advance(60s);
    TRACE_DEVICE(100, "A::B", "next minute");
    // The size is judged before writing: one byte under the limit still takes a whole line, so no
    // second UsbPort file appears.
    TRACE_DEVICE(101, "A::B", "next minute");
    TRACE_DEVICE(100, "A::B", "stays");

    EXPECT_NE(TempFolder::Read(big).find("same minute"), std::string::npos);
    EXPECT_EQ(TempFolder::Read(big).find("next minute"), std::string::npos);
    const std::string rolled = ReadLog("NetPort_1214_0836.log");
    // Searching backwards from position 0 matches just at the start, so the new file must begin
    // with this line.
    EXPECT_EQ(0u, rolled.rfind("(08:36:12.345) A::B(", 0)) << rolled;
    EXPECT_NE(rolled.find("stays"), std::string::npos);
    EXPECT_NE(ReadLog("UsbPort_1214_0835.log").find("next minute"), std::string::npos);
    // The two first files and the one that NetPort rolled over to.
    EXPECT_EQ(3u, LogFileNames().size());
}

TEST_F(TraceTest, RollsOverByAgeAndARemovedFileStartsAgain)
{
    RegisterTrace(100, 1, "NetPort", "");
    TRACE_DEVICE(100, "A::B", "first");
    Advance(60min);
    // At exactly 60 minutes the file is still used; one second more makes it too old.
    TRACE_DEVICE(100, "A::B", "one hour old");
    Advance(1s);
    TRACE_DEVICE(100, "A::B", "older than an hour");
    EXPECT_NE(ReadLog("NetPort_1214_0835.log").find("one hour old"), std::string::npos);
    EXPECT_NE(ReadLog("NetPort_1214_0935.log").find("older than an hour"), std::string::npos);

    // Moved away while running: the file is made again and its hour starts anew.
    fs::remove(LogFile("NetPort_1214_0935.log"));
    Advance(50min);
    TRACE_DEVICE(100, "A::B", "made again");
    // It is now 11:15:13, 100 minutes after the removed file was begun but 50 after it was made
    // again. The line stays in the 0935 file, so the age counts from the remaking.
    Advance(50min);
    TRACE_DEVICE(100, "A::B", "still young");
    const std::string again = ReadLog("NetPort_1214_0935.log");
    EXPECT_NE(again.find("made again"), std::string::npos);
    EXPECT_NE(again.find("still young"), std::string::npos);
}

TEST_F(TraceTest, FileMovedAwayOrChangedIsOpenedAgainByName)
{
    // Two traces of one base name in one minute share the file; neither takes the other's lines for a
    // change made outside.
    RegisterTrace(100, 1, "NetPort", "");
    RegisterTrace(101, 1, "NetPort", "");
    TRACE_DEVICE(100, "A::B", "first");
    TRACE_DEVICE(101, "A::B", "second");
    const std::string path = LogFile("NetPort_1214_0835.log");
    fs::rename(path, path + ".moved");
    // The path is looked at again once a second: until then lines follow the file.
    TRACE_DEVICE(100, "A::B", "same second");
    // One second on, the next line looks at the path again, finds the file gone and creates it
    // anew under the old name.
    Advance(1s);
    TRACE_DEVICE(100, "A::B", "after the move");
    TRACE_DEVICE(101, "A::B", "and on");
    const std::string moved = TempFolder::Read(path + ".moved");
    EXPECT_NE(moved.find(":  second\r\n"), std::string::npos);
    EXPECT_NE(moved.find(":  same second\r\n"), std::string::npos);
    EXPECT_EQ(moved.find("after"), std::string::npos);
    EXPECT_NE(ReadLog("NetPort_1214_0835.log").find(":  after the move\r\n"), std::string::npos);
    EXPECT_NE(ReadLog("NetPort_1214_0835.log").find(":  and on\r\n"), std::string::npos);

    // Cut short by a tool that keeps the name: lines go on at the end of what is left.
    fs::resize_file(path, 0);
    Advance(1s);
    TRACE_DEVICE(101, "A::B", "after the cut");
    // Two steps of one second turn 12.345 into 14.345. Finding the stamp at offset 0 also shows
    // that no gap was left where the cut text had been.
    EXPECT_EQ(0u, ReadLog("NetPort_1214_0835.log").find("(08:35:14.345) A::B("));
    EXPECT_NE(ReadLog("NetPort_1214_0835.log").find(":  after the cut\r\n"), std::string::npos);
    EXPECT_EQ(ReadLog("NetPort_1214_0835.log").find("and on"), std::string::npos);
}

TEST_F(TraceTest, LongBodiesAreCutInTheirTraceLine)
{
    struct Row
    {
        const char* name;
        std::string body;
        std::string expected;
    };
    const std::string limit(kMaxTracedBody, 'a');
    // A three-byte character that would straddle the limit is left out whole.
    const std::string euro = "\xE2\x82\xAC";
    // The text is 4 bytes over the limit, yet 5 are reported as left out: the three of the split
    // character and the two of "bc". The kept part ends one byte below the limit.
    const std::string straddling = std::string(kMaxTracedBody - 1, 'a') + euro + "bc";
    const Row rows[] = {
        {"short", "{\"id\":1}", "{\"id\":1}"},
        {"exactly the limit", limit, limit},
        {"one byte more", limit + "z", limit + "… 1 bytes more"},
        {"64 KiB", limit + std::string(60 * 1024, 'z'), limit + "… 61440 bytes more"},
        {"a character on the limit", straddling, std::string(kMaxTracedBody - 1, 'a') + "… 5 bytes more"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, TraceExcerpt(XStringA(row.body.c_str())).GetBuffer());
    }
}

TEST_F(TraceTest, AnyLongMessageIsCutInItsLine)
{
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    const std::string text(kMaxTracedLine + 100, 'A');
    // The macro records its own source line, so the TRACE call has to stay directly below this
    // one.
    const int line = __LINE__ + 1;
    TRACE("CLabelPrinter::drawDeviceFont", "T10,20,'%s'", text.c_str());
    // The message is the 8 bytes up to the quote, the text and a closing quote, which is 109 over
    // the limit. The kept part is those 8 bytes and limit minus 8 letters; 108 letters and the
    // quote are dropped.
    const std::string expected = "(08:35:12.345) CLabelPrinter::drawDeviceFont(" + std::to_string(line) +
                                 ") :  T10,20,'" + text.substr(0, kMaxTracedLine - 8) +
                                 "… 109 bytes more\r\n";
    EXPECT_EQ(expected, ReadLog("OstraServer_1214_0835.log"));
}

TEST_F(TraceTest, ReopenedTraceStartsANewFileName)
{
    RegisterTrace(100, 1, "NetPort", "");
    TRACE_DEVICE(100, "A::B", "before");
    CloseTrace(100);
    TRACE_DEVICE(100, "A::B", "while closed");
    // Without this step the reopened trace would get the same name again; two minutes later it
    // starts the 0837 file. The line sent while it was closed is lost, not kept for the reopening.
    Advance(2min);
    RegisterTrace(100, 1, "NetPort", "");
    TRACE_DEVICE(100, "A::B", "after");
    EXPECT_EQ(LogFileNames(), (std::vector<std::string>{"NetPort_1214_0835.log", "NetPort_1214_0837.log"}));
    EXPECT_EQ(ReadLog("NetPort_1214_0835.log").find("while closed"), std::string::npos);
}

TEST_F(TraceTest, BinaryTraceDumpsRawBytesAndRollsOverAsBin)
{
    // A NUL, a line end and a byte above 127 show that a dump is neither cut nor translated, and
    // gets no stamp.
    const char bytes[] = {'S', 'S', '\0', '\r', '\n', static_cast<char>(0xFF)};
    RegisterTrace(BinaryTraceKey(100), 1, "UsbPRN", "");
    // Registration takes the binary key, while TraceBinary and CloseBinaryTrace take the port id
    // itself.
    TraceBinary(100, bytes, sizeof bytes);
    // A null pointer, a zero size and a negative size all write nothing, and port 101, which has
    // no binary trace, gets no file.
    TraceBinary(100, nullptr, 5);
    TraceBinary(100, bytes, 0);
    TraceBinary(100, bytes, -1);
    TraceBinary(101, bytes, sizeof bytes);
    EXPECT_EQ(ReadLog("UsbPRN_1214_0835.bin"), std::string(bytes, sizeof bytes));
    EXPECT_EQ(LogFileNames(), std::vector<std::string>{"UsbPRN_1214_0835.bin"});

    // Dumps follow the same size limit as text traces and roll over under the next minute's name.
    fs::resize_file(LogFile("UsbPRN_1214_0835.bin"), 3 * 1024 * 1024);
    Advance(60s);
    TraceBinary(100, bytes, 2);
    EXPECT_EQ("SS", ReadLog("UsbPRN_1214_0836.bin"));

    CloseBinaryTrace(100);
    TraceBinary(100, bytes, 2);
    // The file still holds just the two bytes from before the close, so the last dump was dropped.
    EXPECT_EQ("SS", ReadLog("UsbPRN_1214_0836.bin"));
}

TEST_F(TraceTest, OldTraceFilesGoAtTheStartAndAtRollOver)
{
    // Files of earlier runs, last written 20 and 2 days before the fake now, and a file of the user's.
    fs::create_directories(m_home.File("Log"));
    // Ages are counted from the fake now, since that is the clock the registry was given. Write
    // times use the file clock, hence the conversion.
    const auto daysAgo = [](int days) {
        return std::chrono::file_clock::from_sys(FakeNow() - std::chrono::hours(24) * days);
    };
    for (const auto& [name, days] : {std::pair{"OstraServer_1124_0900.log", 20},
                                     std::pair{"NetPort_1212_0900.log", 2}, std::pair{"notes.txt", 20}}) {
        m_home.Write(std::string("Log/") + name, "x");
        fs::last_write_time(LogFile(name), daysAgo(days));
    }
    fs::resize_file(LogFile("NetPort_1212_0900.log"), 2 * 1024 * 1024);
    // Traces older than 14 days go, and the folder may hold 4 MB.
    SetTraceRetention(14, 4);

    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    // Registering alone did the clean-up, before a line was written. The old OstraServer file is
    // gone; notes.txt is just as old but has no trace file's name.
    EXPECT_EQ(LogFileNames(), (std::vector<std::string>{"NetPort_1212_0900.log", "notes.txt"}));

    // At the roll-over the folder holds more than 4 MB: the oldest trace file goes, the one just
    // rolled over and the new one stay.
    TRACE("A::B", "first");
    // Together with the 2 MB NetPort file this makes 5 MB. Removing NetPort brings the total back
    // under 4 MB, so nothing else has to go.
    fs::resize_file(LogFile("OstraServer_1214_0835.log"), 3 * 1024 * 1024);
    Advance(60s);
    TRACE("A::B", "rolled over");
    EXPECT_EQ(LogFileNames(), (std::vector<std::string>{"OstraServer_1214_0835.log",
                                                        "OstraServer_1214_0836.log", "notes.txt"}));
    // The retention applies to the whole process, so the defaults are put back for the tests that
    // follow.
    SetTraceRetention(CTraceRetention::kDefaultMaxAgeDays, CTraceRetention::kDefaultMaxSizeMB);
}

TEST_F(TraceTest, FatalLinesNeedNoOpenTrace)
{
    TraceFatalAt("CService::Start", 9, "no memory for %d", 3);
    EXPECT_EQ("(08:35:12.345) CService::Start(9) :  <ERROR> no memory for 3\r\n",
              ReadLog("fatal_1214_0835.log"));
    // Without a registered trace the fatal line settles on the default Log folder in the program
    // home.
    EXPECT_EQ(GetTraceFolder(), XStringA(m_home.File("Log").c_str()));

    // A minute later the fatal line goes into a file of its own, although the first is neither
    // large nor old.
    Advance(60s);
    TRACE_FATAL("CService::Start", "again");
    EXPECT_NE(ReadLog("fatal_1214_0836.log").find(":  <ERROR> again\r\n"), std::string::npos);
    // The fatal file never becomes a trace.
    EXPECT_FALSE(IsTraceEnabled(kMainTraceKey, 1));
}

// Closing the traces of a port, however high its id, leaves the main trace and every other port's traces
// open.
TEST_F(TraceTest, APortsTracesShareNoKeyWithAnyOtherTrace)
{
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    RegisterTrace(100, 1, "NetPort", "");
    RegisterTrace(BinaryTraceKey(100), 1, "NetPRN", "");
    RegisterTrace(101, 1, "NetPort", "");
    RegisterTrace(BinaryTraceKey(101), 1, "NetPRN", "");
    for (const int portId : kHighPortIds) {
        SCOPED_TRACE(portId);
        RegisterTrace(portId, 1, "UsbPort", "");
        RegisterTrace(BinaryTraceKey(portId), 1, "UsbPRN", "");
        // If a high id or its binary key equalled one of the five keys checked below, this close
        // would shut that other trace.
        CloseTrace(portId);
        CloseBinaryTrace(portId);
        for (const int key : {kMainTraceKey, 100, BinaryTraceKey(100), 101, BinaryTraceKey(101)})
            EXPECT_TRUE(IsTraceEnabled(key, 1)) << "key " << key;
    }
}

TEST_F(TraceTest, BatchHoldsItsLinesUntilItEndsOrACloseOrTheCap)
{
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    RegisterTrace(100, 1, "NetPort", "");
    {
        // The batches nest: the end of the inner one writes nothing while this one is open.
        const CTraceBatch outer;
        WriteTraceLine(kMainTraceKey, 1, "A::B", 1, false, "one");
        {
            const CTraceBatch inner;
            WriteTraceLine(kMainTraceKey, 1, "A::B", 1, false, "two");
        }
        // Only the outermost batch writes.
        EXPECT_TRUE(LogFileNames().empty());
        WriteTraceLine(100, 1, "A::B", 1, false, "last of the port");
        // A trace's queued lines are written when it closes, and nothing after.
        CloseTrace(100);
        EXPECT_EQ(ReadLog("NetPort_1214_0835.log"), "(08:35:12.345) A::B(1) :  last of the port\r\n");
        // The clock moves so that the stamps can tell when a line was made from when it was
        // written.
        Advance(1ms);
        WriteTraceLine(100, 1, "A::B", 1, false, "after the close");
        WriteTraceLine(kMainTraceKey, 1, "A::B", 1, false, "three");
    }
    // All three are written when the outer batch ends, yet the first two keep .345 and the third
    // has .346: a line is stamped when it is traced.
    EXPECT_EQ(ReadLog("OstraServer_1214_0835.log"),
              "(08:35:12.345) A::B(1) :  one\r\n"
              "(08:35:12.345) A::B(1) :  two\r\n"
              "(08:35:12.346) A::B(1) :  three\r\n");
    EXPECT_EQ(ReadLog("NetPort_1214_0835.log").find("after"), std::string::npos);

    // A batch that queues more than the cap no longer holds its lines back.
    const CTraceBatch batch;
    const XStringA filler(std::string(1000, 'x').c_str());
    std::size_t queued = 0;
    // Counts just the 1000 filler bytes of each line. The queued lines are longer, so the cap is
    // certainly passed by the time the loop ends.
    for (int i = 0; queued <= CTraceRegistry::kMaxQueuedBytes; ++i) {
        TRACE("A::B", "%d %@", i, filler);
        queued += filler.GetLength();
    }
    // The batch is still open here, so whatever is in the file was written because of the cap.
    EXPECT_GE(fs::file_size(LogFile("OstraServer_1214_0835.log")), CTraceRegistry::kMaxQueuedBytes);
}

TEST_F(TraceTest, LinesWaitForTheLastBatchOfTheProcessOrTheirLongestHold)
{
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");
    std::mutex mutexStep;
    std::condition_variable condStep;
    int step = 0;
    // Waiting for "at least" the wanted step means a thread that arrives late, after the step was
    // reached, goes straight on.
    const auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> lock(mutexStep);
        condStep.wait(lock, [&] { return step >= wanted; });
    };
    const auto advanceTo = [&](int next) {
        std::lock_guard<std::mutex> lock(mutexStep);
        step = next;
        condStep.notify_all();
    };
    // Another thread stays inside a batch until step 3.
    std::thread other([&] {
        const CTraceBatch batch;
        // Announced after the batch was opened, so the main thread can count on it being open once
        // step 1 is reached.
        advanceTo(1);
        waitFor(3);
    });
    waitFor(1);
    {
        const CTraceBatch batch;
        WriteTraceLine(kMainTraceKey, 1, "A::B", 1, false, "held");
    }
    // This thread's batch has ended, but the other thread's is still open, so the line stays
    // queued.
    EXPECT_TRUE(LogFileNames().empty());
    // A batch ending after the oldest line has waited its longest hold writes it.
    Advance(CTraceBatch::kMaxHold);
    {
        // An empty batch is enough: its end finds the queued line overdue and writes it, with the
        // stamp it got when it was traced.
        const CTraceBatch batch;
    }
    EXPECT_EQ(ReadLog("OstraServer_1214_0835.log"), "(08:35:12.345) A::B(1) :  held\r\n");

    {
        const CTraceBatch batch;
        WriteTraceLine(kMainTraceKey, 1, "A::B", 1, false, "last");
    }
    // This line has only just been queued, so its own hold has not run out and the end of the
    // batch leaves it waiting.
    EXPECT_EQ(ReadLog("OstraServer_1214_0835.log").find("last"), std::string::npos);
    // The other thread's batch is the last one open: its end writes what is queued.
    advanceTo(3);
    // The batch is destroyed before the thread function returns, so after the join its lines are
    // in the file.
    other.join();
    EXPECT_NE(ReadLog("OstraServer_1214_0835.log").find("last"), std::string::npos);
}

TEST_F(TraceTest, ManyThreadsOpenCloseAndWriteWholeLines)
{
    constexpr int kWriters = 4;
    constexpr int kLinesPerWriter = 300;
    RegisterTrace(kMainTraceKey, 1, "OstraServer", "Log");

    std::atomic<bool> bStop{false};
    std::vector<std::thread> churn;
    // Ports come and go while the writers run, each traced as it lives.
    for (int t = 0; t < 2; ++t) {
        churn.emplace_back([t, &bStop] {
            const char dump[] = "\x01\x02\x03";
            for (int round = 0; !bStop; ++round) {
                // The first thread cycles through keys 100 to 109 and the second through 110 to
                // 119, so neither closes a trace the other has just opened. In the second thread,
                // round 13 uses key 113.
                const int key = 100 + (t * 10 + round % 10);
                OpenTrace(1, key, "Port", "", true);
                RegisterTrace(BinaryTraceKey(key), 1, "Dump", "");
                TRACE_DEVICE(key, "CPortListMng::Create", "round %d", round);
                TraceBinary(key, dump, 3);
                CloseTrace(key);
                CloseBinaryTrace(key);
                TRACE_FATAL("CPortListMng::Remove", "round %d", round);
            }
        });
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLinesPerWriter; ++i) {
                TRACE("CWriter::Run", "writer %d line %d %@", t, i, XStringA("payload payload payload"));
                // These keys are opened and closed by the other threads meanwhile, so the line may
                // or may not be written. It is there to make the calls meet; its outcome is not
                // checked.
                TRACE_DEVICE(100 + i % 20, "CWriter::Run", "maybe %d", i);
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    // Set after the writers have finished, so that ports keep opening and closing during all of
    // their lines.
    bStop = true;
    for (std::thread& thread : churn) thread.join();

    // The clock stands still in this test, so the main trace's lines are all in one file and share
    // one stamp.
    std::istringstream lines(ReadLog("OstraServer_1214_0835.log"));
    // The pattern ends in \r because getline takes off just the \n.
    const std::regex whole(
        R"(\(08:35:12\.345\) CWriter::Run\(\d+\) :  writer (\d) line (\d+) payload payload payload\r)");
    // Each writer's lines land whole and in the order it wrote them.
    std::vector<int> next(kWriters, 0);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole)) << line;
        const int writer = std::stoi(match[1]);
        // Lines of different writers may mix freely, but each writer's numbers must go up from 0
        // without a gap or a repeat.
        ASSERT_EQ(std::stoi(match[2]), next[writer]++) << line;
    }
    // 4 writers with 300 lines each give 1200, so no line at the end of a writer's run is missing.
    EXPECT_EQ(count, kWriters * kLinesPerWriter);
}

}  // namespace
