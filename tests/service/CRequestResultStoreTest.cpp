#include <gtest/gtest.h>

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

    store.Register("Printer1", "7", "AbCdEfGh");
    EXPECT_TRUE(store.Exists("AbCdEfGh"));
    EXPECT_EQ(kResultReady, store.Get("AbCdEfGh", body));
    EXPECT_TRUE(body.IsEmpty());

    // A second registration leaves the entry as it is.
    ASSERT_TRUE(store.Update("AbCdEfGh", kResultError, "answer"));
    store.Register("Printer2", "8", "AbCdEfGh");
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

}  // namespace
