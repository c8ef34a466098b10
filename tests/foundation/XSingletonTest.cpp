/*
 * Checks that a singleton is built once under concurrent requests, can be deleted by hand or
 * released, and is then built anew on request. Static counters in the test class record
 * constructions and deletions; the exit cases run in child processes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "XSingleton.h"

namespace {

using namespace std::chrono_literals;

class Counted : public XSingleton<Counted>
{
public:
    Counted()
    {
        ++s_nMade;
        // Keeps the first construction open long enough for the other threads to ask meanwhile.
        std::this_thread::sleep_for(20ms);
    }
    ~Counted() override { ++s_nDeleted; }
    static inline std::atomic<int> s_nMade{0};
    static inline std::atomic<int> s_nDeleted{0};
};

TEST(XSingletonTest, TwoThreadsAskingAtOnceGetOneInstance)
{
    // Releasing comes before the counters are reset, so that deleting a leftover instance is not
    // counted.
    Counted::ReleaseInstance();
    Counted::s_nMade = 0;
    Counted::s_nDeleted = 0;
    std::vector<std::thread> askers;
    std::vector<Counted*> seen(8, nullptr);
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
    for (int i = 0; i < 8; ++i) askers.emplace_back([&seen, i] { seen[i] = Counted::GetInstance(); });
    for (auto& asker : askers) asker.join();
    EXPECT_EQ(1, Counted::s_nMade);
    for (Counted* instance : seen) EXPECT_EQ(seen[0], instance);

    // Deleted by hand: the pointer is cleared, and the next request makes a new one.
    delete Counted::GetInstance();
    EXPECT_EQ(1, Counted::s_nDeleted);
    EXPECT_FALSE(Counted::HasInstance());
    EXPECT_NE(nullptr, Counted::GetInstance());
    EXPECT_EQ(2, Counted::s_nMade);
    Counted::ReleaseInstance();
    // The second release finds no instance, so the count stays at 2.
    Counted::ReleaseInstance();
    EXPECT_EQ(2, Counted::s_nDeleted);
}

class ExitCounted : public XSingleton<ExitCounted>
{};

TEST(XSingletonTest, ExitAfterDeletingByHandDeletesNothingTwice)
{
    EXPECT_EXIT(
        {
            delete ExitCounted::GetInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            ExitCounted::GetInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
