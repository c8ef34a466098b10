#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "CRequestResultStore.h"

namespace {

constexpr unsigned kGenerousWait = 30000;

TEST(CRequestResultStoreTest, EntryLivesFromRegisterToRemove)
{
    CRequestResultStore store;
    XStringA body("untouched");

    // An update of an identifier never registered makes no entry.
    EXPECT_FALSE(store.Update("AbCdEfGh", kResultSuccess, "answer"));
    EXPECT_FALSE(store.Exists("AbCdEfGh"));
    EXPECT_EQ(-1, store.Get("AbCdEfGh", body));
    EXPECT_STREQ("untouched", body.GetBuffer());

    EXPECT_TRUE(store.Register("Printer1", "7", "AbCdEfGh"));
    EXPECT_TRUE(store.Exists("AbCdEfGh"));
    EXPECT_EQ(kResultReady, store.Get("AbCdEfGh", body));
    EXPECT_TRUE(body.IsEmpty());

    // A second registration leaves the entry as it is.
    ASSERT_TRUE(store.Update("AbCdEfGh", kResultError, "answer"));
    EXPECT_FALSE(store.Register("Printer2", "8", "AbCdEfGh"));
    EXPECT_EQ(kResultError, store.Get("AbCdEfGh", body));
    EXPECT_STREQ("answer", body.GetBuffer());
    EXPECT_EQ(1, store.GetCount());

    store.Remove("AbCdEfGh");
    EXPECT_FALSE(store.Exists("AbCdEfGh"));
    store.Remove("AbCdEfGh");
    EXPECT_EQ(0, store.GetCount());
}

TEST(CRequestResultStoreTest, WaitForCompletionIsWokenByTheFinalUpdate)
{
    CRequestResultStore store;
    store.Register("Printer1", "1", "Waiting");
    XStringA body;

    // Still in progress when the time is up: the current code is returned.
    ASSERT_TRUE(store.Update("Waiting", kResultProgress, ""));
    EXPECT_EQ(kResultProgress, store.WaitForCompletion("Waiting", 20, body));
    // A missing entry never completes, so there is nothing to wait for.
    EXPECT_EQ(-1, store.WaitForCompletion("Missing", kGenerousWait, body));

    std::thread updater([&store] { store.Update("Waiting", kResultSuccess, "done"); });
    EXPECT_EQ(kResultSuccess, store.WaitForCompletion("Waiting", kGenerousWait, body));
    EXPECT_STREQ("done", body.GetBuffer());
    updater.join();
}

TEST(CRequestResultStoreTest, UnfetchedFinalResultsAreDroppedByAgeAndCount)
{
    std::int64_t now = 0;
    CRequestResultStore store([&now] { return now; });
    int finals = 0;
    store.SetFinalListener([&finals] { ++finals; });

    // An hour-old final result goes at the next registration; results that are not final never go.
    store.Register("P", "1", "Old");
    store.Register("P", "2", "Running");
    store.Register("P", "3", "MsrWait");
    store.Update("Old", kResultSuccess, "old answer");
    store.Update("Running", kResultProgress, "");
    store.Update("MsrWait", kResultNotSupportedMsr, "");
    EXPECT_EQ(1, finals);
    now = CRequestResultStore::kFinalResultLifetime;
    store.Register("P", "4", "Fresh");
    EXPECT_TRUE(store.Exists("Old"));
    now += 1;
    store.Register("P", "5", "Fresher");
    EXPECT_FALSE(store.Exists("Old"));
    EXPECT_TRUE(store.Exists("Running"));
    EXPECT_TRUE(store.Exists("MsrWait"));

    // Beyond the cap, the results that became final first go first; a result stored again is younger.
    now += 1;
    const int cap = CRequestResultStore::kMaxFinalResults;
    for (int i = 0; i < cap; ++i) {
        const std::string id = "Id" + std::to_string(i);
        store.Register("P", "0", id.c_str());
        store.Update(id.c_str(), kResultError, "answer");
    }
    store.Update("Id0", kResultSuccess, "again");
    store.Update("Running", kResultSuccess, "done");
    EXPECT_FALSE(store.Exists("Id1"));
    EXPECT_TRUE(store.Exists("Id0"));
    EXPECT_TRUE(store.Exists("Id2"));
    EXPECT_TRUE(store.Exists("Running"));
    EXPECT_TRUE(store.Exists("MsrWait"));
    EXPECT_TRUE(store.Exists("Fresh"));  // registered, never final
    EXPECT_EQ(cap + 3, store.GetCount());

    // A result removed by its inquiry leaves the age order with it.
    store.Remove("Running");
    now += CRequestResultStore::kFinalResultLifetime + 1;
    store.Register("P", "6", "Last");
    EXPECT_EQ(4, store.GetCount());  // Fresh, Fresher, MsrWait, Last
}

}  // namespace

namespace {

// A result dropped unfetched is told apart from a job never known and from a result delivered, for as
// long as the store remembers dropped identifiers.
TEST(CRequestResultStoreTest, ADroppedResultAnswersThatItExpired)
{
    std::int64_t now = 0;
    constexpr std::size_t kRemembered = 4;
    CRequestResultStore store([&now] { return now; }, kRemembered);
    store.Register("P", "7", "Old");
    store.Update("Old", kResultSuccess, "old answer");
    store.Register("P", "8", "Fetched");
    store.Update("Fetched", kResultSuccess, "answer");
    store.Remove("Fetched");
    now = CRequestResultStore::kFinalResultLifetime + 1;
    store.Register("P", "9", "Fresh");
    ASSERT_FALSE(store.Exists("Old"));

    XStringA body;
    ASSERT_TRUE(store.GetExpiredAnswer("Old", body));
    const std::string answer = body.GetBuffer();
    EXPECT_EQ(0u, answer.find(R"({"RequestID":7,"ResponseID":"Old","Result":"error","Failure":{)")) << answer;
    EXPECT_NE(std::string::npos, answer.find(R"("kind":"expired","reason":"the result expired)")) << answer;
    for (const char* other : {"Fetched", "Fresh", "Nobody"})
        EXPECT_FALSE(store.GetExpiredAnswer(other, body)) << other;

    // Beyond the memory's bound the identifiers dropped first are forgotten first.
    for (std::size_t i = 0; i < kRemembered; ++i) {
        const std::string id = "Id" + std::to_string(i);
        store.Register("P", "1", id.c_str());
        store.Update(id.c_str(), kResultError, "answer");
    }
    now += CRequestResultStore::kFinalResultLifetime + 1;
    store.Register("P", "9", "Later");
    EXPECT_FALSE(store.GetExpiredAnswer("Old", body));
    EXPECT_TRUE(store.GetExpiredAnswer("Id0", body));
    EXPECT_TRUE(store.GetExpiredAnswer("Id3", body));
}

}  // namespace
