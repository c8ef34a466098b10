#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "TraceCapture.h"
#include "XFileSystemWatcher.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous: only a lost notification reaches it.
constexpr auto kPatience = 20s;

struct Change
{
    std::string path;
    int action;
    std::int64_t time;
    bool operator==(const Change& other) const { return path == other.path && action == other.action; }
};

// Collects the changes the watcher reports, as the context of its registrations.
class Recorder
{
public:
    static void Callback(const XStringA& path, int action, std::int64_t time, void* context)
    {
        Recorder* self = static_cast<Recorder*>(context);
        if (self->m_onChange) self->m_onChange(path);
        {
            std::lock_guard<std::mutex> lock(self->m_mutexChanges);
            self->m_changes.push_back(Change{path.GetBuffer(), action, time});
        }
        self->m_condChanges.notify_all();
    }

    // True once the expected changes have all been seen, in this order (others may come between).
    bool WaitFor(const std::vector<Change>& expected)
    {
        std::unique_lock<std::mutex> lock(m_mutexChanges);
        return m_condChanges.wait_for(lock, kPatience, [&] { return Contains(expected); });
    }

    std::vector<Change> Changes()
    {
        std::lock_guard<std::mutex> lock(m_mutexChanges);
        return m_changes;
    }

    std::function<void(const XStringA&)> m_onChange;

private:
    bool Contains(const std::vector<Change>& expected) const
    {
        std::size_t next = 0;
        for (const Change& change : m_changes) {
            if (next < expected.size() && change == expected[next]) ++next;
        }
        return next == expected.size();
    }

    std::mutex m_mutexChanges;
    std::condition_variable m_condChanges;
    std::vector<Change> m_changes;
};

bool EventuallySuspended(const XFileSystemWatcher& watcher)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (watcher.GetState() != kThreadSuspended) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void Touch(const std::string& path, const std::string& content = "x")
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fputs(content.c_str(), file);
    std::fclose(file);
}

TEST(XFileSystemWatcherTest, WithNothingWatchedItSuspendsItselfAndStopsPromptly)
{
    TempFolder folder;
    auto watcher = std::make_unique<XFileSystemWatcher>();
    EXPECT_TRUE(EventuallySuspended(*watcher));

    // Watching resumes it; losing the last directory suspends it again.
    Recorder recorder;
    ASSERT_TRUE(watcher->Register(folder.Path().c_str(), &Recorder::Callback, &recorder));
    Touch(folder.File("a"));
    ASSERT_TRUE(recorder.WaitFor({{folder.File("a"), kWatchAdded, 0}}));
    watcher->Unregister(folder.Path().c_str());
    EXPECT_EQ(0, watcher->GetWatchedCount());
    EXPECT_TRUE(EventuallySuspended(*watcher));
    watcher.reset();
}

TEST(XFileSystemWatcherTest, ReportsEachChangeWithItsFullPathActionTimeAndContext)
{
    TempFolder folder;
    TempFolder outside;
    Recorder recorder;
    XFileSystemWatcher watcher;
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(watcher.Register((folder.Path() + "/").c_str(), &Recorder::Callback, &recorder));

    Touch(folder.File("a.txt"), "first");
    fs::rename(folder.File("a.txt"), folder.File("b.txt"));
    fs::remove(folder.File("b.txt"));
    Touch(outside.File("in.txt"));
    fs::rename(outside.File("in.txt"), folder.File("in.txt"));
    fs::rename(folder.File("in.txt"), outside.File("out.txt"));

    const std::vector<Change> expected = {
        {folder.File("a.txt"), kWatchAdded, 0},      {folder.File("a.txt"), kWatchModified, 0},
        {folder.File("a.txt"), kWatchRenamedOld, 0}, {folder.File("b.txt"), kWatchRenamedNew, 0},
        {folder.File("b.txt"), kWatchRemoved, 0},    {folder.File("in.txt"), kWatchAdded, 0},
        {folder.File("in.txt"), kWatchRemoved, 0},
    };
    ASSERT_TRUE(recorder.WaitFor(expected));
    const std::int64_t after = std::time(nullptr);
    for (const Change& change : recorder.Changes()) {
        EXPECT_GE(change.time, before);
        EXPECT_LE(change.time, after);
    }
}

TEST(XFileSystemWatcherTest, SubtreeWatchFollowsFoldersMadeLater)
{
    TempFolder folder;
    fs::create_directories(folder.File("old/deep"));
    Recorder tree;
    Recorder flat;
    XFileSystemWatcher watcher;
    ASSERT_TRUE(watcher.Register(folder.File("old").c_str(), &Recorder::Callback, &flat));
    ASSERT_FALSE(watcher.Register(folder.File("old").c_str(), &Recorder::Callback, &flat))
        << "watched already";
    watcher.Unregister(folder.File("old").c_str());
    ASSERT_TRUE(watcher.Register(folder.Path().c_str(), &Recorder::Callback, &tree,
                                 XFileSystemWatcher::kDefaultNotifyFilter, true));

    Touch(folder.File("old/deep/x"));
    ASSERT_TRUE(tree.WaitFor({{folder.File("old/deep/x"), kWatchAdded, 0}}));

    // A folder made now is watched as soon as its own creation is reported.
    fs::create_directory(folder.File("new"));
    ASSERT_TRUE(tree.WaitFor({{folder.File("new"), kWatchAdded, 0}}));
    Touch(folder.File("new/y"));
    ASSERT_TRUE(tree.WaitFor({{folder.File("new/y"), kWatchAdded, 0}}));

    // A renamed folder is reported under its new name afterwards.
    fs::rename(folder.File("new"), folder.File("renamed"));
    Touch(folder.File("renamed/z"));
    EXPECT_TRUE(tree.WaitFor({{folder.File("new"), kWatchRenamedOld, 0},
                              {folder.File("renamed"), kWatchRenamedNew, 0},
                              {folder.File("renamed/z"), kWatchAdded, 0}}));
}

TEST(XFileSystemWatcherTest, UnregisterFindsTheDirectoryOfAFileAndReportsWhatItCannotFind)
{
    TempFolder folder;
    TempFolder other;
    Touch(folder.File("inside"));
    Recorder recorder;
    TraceCapture trace(kMainTraceKey);
    XFileSystemWatcher watcher;
    ASSERT_TRUE(watcher.Register(folder.Path().c_str(), &Recorder::Callback, &recorder));
    EXPECT_FALSE(watcher.Register(folder.File("inside").c_str(), &Recorder::Callback, &recorder))
        << "not a folder";
    EXPECT_FALSE(watcher.Register(folder.File("missing").c_str(), &Recorder::Callback, &recorder));

    const std::string missing = folder.File("missing/deeper");
    watcher.Unregister(missing.c_str());
    watcher.Unregister(other.Path().c_str());
    EXPECT_EQ(1, watcher.GetWatchedCount());
    const std::string text = trace.Text();
    EXPECT_NE(text.find("no exist directory : " + missing), std::string::npos) << text;
    EXPECT_NE(text.find("mismatch " + other.Path()), std::string::npos) << text;

    watcher.Unregister(folder.File("inside").c_str());
    EXPECT_EQ(0, watcher.GetWatchedCount());
    EXPECT_TRUE(EventuallySuspended(watcher));
}

TEST(XFileSystemWatcherTest, ACallbackMayUnregisterAndADeletedFolderIsDropped)
{
    TempFolder folder;
    fs::create_directory(folder.File("a"));
    fs::create_directory(folder.File("b"));
    Recorder recorder;
    XFileSystemWatcher watcher;
    recorder.m_onChange = [&](const XStringA& path) { watcher.Unregister(path); };
    ASSERT_TRUE(watcher.Register(folder.File("a").c_str(), &Recorder::Callback, &recorder));
    Touch(folder.File("a/file"));
    ASSERT_TRUE(recorder.WaitFor({{folder.File("a/file"), kWatchAdded, 0}}));
    EXPECT_EQ(0, watcher.GetWatchedCount());

    recorder.m_onChange = nullptr;
    ASSERT_TRUE(watcher.Register(folder.File("b").c_str(), &Recorder::Callback, &recorder));
    fs::remove(folder.File("b"));
    EXPECT_TRUE(EventuallySuspended(watcher));
    EXPECT_EQ(0, watcher.GetWatchedCount());
}

TEST(XFileSystemWatcherTest, NoCallbackAfterUnregisterFromAnotherThreadHasReturned)
{
    TempFolder folder;
    Recorder recorder;
    XFileSystemWatcher watcher;
    std::mutex mutexHold;
    std::condition_variable condHold;
    bool bEntered = false;
    bool bReleased = false;
    std::atomic<bool> bUnregistered{false};
    std::atomic<int> nLateCallbacks{0};
    // The first callback waits inside until the test lets it go; every callback notes whether
    // Unregister had already returned when it ended.
    recorder.m_onChange = [&](const XStringA&) {
        std::unique_lock<std::mutex> lock(mutexHold);
        bEntered = true;
        condHold.notify_all();
        condHold.wait(lock, [&] { return bReleased; });
        if (bUnregistered) ++nLateCallbacks;
    };
    ASSERT_TRUE(watcher.Register(folder.Path().c_str(), &Recorder::Callback, &recorder));
    for (const char* name : {"a", "b", "c"}) Touch(folder.File(name));
    {
        std::unique_lock<std::mutex> lock(mutexHold);
        ASSERT_TRUE(condHold.wait_for(lock, kPatience, [&] { return bEntered; }));
    }

    std::thread other([&] {
        watcher.Unregister(folder.Path().c_str());
        bUnregistered = true;
    });
    // The registration is gone once the count drops; Unregister then waits for the held callback.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (watcher.GetWatchedCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    {
        std::lock_guard<std::mutex> lock(mutexHold);
        bReleased = true;
    }
    condHold.notify_all();
    other.join();

    EXPECT_EQ(0, nLateCallbacks.load());
    // Changes read together with the first one are dropped with their registration.
    EXPECT_EQ(1u, recorder.Changes().size());
}

}  // namespace
