#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "CTraceRetention.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

constexpr std::uintmax_t kKiB = 1024;

struct FileRow
{
    const char* name;
    std::chrono::hours age;
    std::uintmax_t size;
    bool kept;  // whether the file is still there after pruning
};

struct PruneRow
{
    const char* title;
    int maxAgeDays;
    int maxSizeMB;
    std::vector<FileRow> files;
};

// "current" marks the file a trace is writing: it is passed as kept.
const char* const kWriting = "OstraServer_1214_0835.log";

TEST(CTraceRetentionTest, RemovesOnlyOldOrSurplusTraceFiles)
{
    const PruneRow rows[] = {
        {"past the age go, younger and foreign files stay",
         14,
         0,
         {{"OstraServer_1120_0800.log", 20 * 24h, 1, false},
          {"NetPort_1101_0000.bin", 40 * 24h, 1, false},
          {"fatal_1101_0000.log", 40 * 24h, 1, false},
          {"OstraServer_1201_0800.log", 13 * 24h, 1, true},
          {"notes.txt", 40 * 24h, 1, true},
          {"OstraServer.log", 40 * 24h, 1, true},
          {"OstraServer_1201.log", 40 * 24h, 1, true},
          {kWriting, 40 * 24h, 1, true}}},
        {"the oldest go until the total fits; the file being written counts but stays",
         0,
         1,
         {{"UsbPort_1211_0800.log", 72h, 600 * kKiB, false},
          {"UsbPort_1212_0800.log", 48h, 600 * kKiB, false},
          {"UsbPort_1213_0800.log", 24h, 300 * kKiB, true},
          {kWriting, 1h, 600 * kKiB, true}}},
        {"a file being written larger than the limit removes every other",
         0,
         1,
         {{"UsbPort_1213_0800.log", 24h, 1, false}, {kWriting, 1h, 2048 * kKiB, true}}},
        {"both limits: age first, then size",
         14,
         1,
         {{"A_1101_0000.log", 40 * 24h, 1, false},
          {"A_1212_0000.log", 48h, 700 * kKiB, false},
          {"A_1213_0000.log", 24h, 700 * kKiB, true}}},
        {"no limits remove nothing", 0, 0, {{"A_1101_0000.log", 400 * 24h, 200 * 1024 * kKiB, true}}},
    };
    const Clock::time_point now = Clock::now();
    for (const PruneRow& row : rows) {
        SCOPED_TRACE(row.title);
        const TempFolder folder;
        for (const FileRow& file : row.files) {
            const std::string path = folder.Write(file.name, "");
            fs::resize_file(path, file.size);
            fs::last_write_time(path, std::chrono::file_clock::from_sys(now - file.age));
        }
        CTraceRetention retention;
        retention.SetLimits(row.maxAgeDays, row.maxSizeMB);
        int expectedRemoved = 0;
        for (const FileRow& file : row.files) expectedRemoved += file.kept ? 0 : 1;

        EXPECT_EQ(expectedRemoved, retention.Prune(folder.Path().c_str(), {kWriting}, now));
        for (const FileRow& file : row.files)
            EXPECT_EQ(file.kept, fs::exists(folder.File(file.name))) << file.name;
    }
}

TEST(CTraceRetentionTest, MissingFolderIsNoError)
{
    CTraceRetention retention;
    EXPECT_EQ(0, retention.Prune("/nonexistent/ostra-trace-folder", {}, Clock::now()));
}

TEST(CTraceRetentionTest, KnowsTheTraceLogsFileNames)
{
    struct Row
    {
        const char* name;
        bool trace;
    } const rows[] = {
        {"OstraServer_1214_0835.log", true},
        {"UsbPRN_0101_0000.bin", true},
        {"fatal_1231_2359.log", true},
        {"a_b_1214_0835.log", true},
        {"_1214_0835.log", false},
        {"OstraServer_1214_0835.txt", false},
        {"OstraServer_12140835.log", false},
        {"OstraServer_1214_08x5.log", false},
        {"tessaro.ini", false},
    };
    for (const Row& row : rows) EXPECT_EQ(row.trace, CTraceRetention::IsTraceFileName(row.name)) << row.name;
}

}  // namespace
