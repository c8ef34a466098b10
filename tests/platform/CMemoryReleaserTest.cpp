#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CMemoryReleaser.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

TEST(CMemoryReleaserTest, ABurstOfRequestsGivesOneReleaseAfterTheLast)
{
    CMemoryReleaser releaser(50ms);
    for (int i = 0; i < 3; ++i) releaser.Request();
    ASSERT_TRUE(WaitUntil([&] { return releaser.GetReleaseCount() == 1; }, 10000));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(releaser.GetReleaseCount(), 1);

    // A later request, after the thread has gone back to waiting with no deadline, is heard too.
    releaser.Request();
    EXPECT_TRUE(WaitUntil([&] { return releaser.GetReleaseCount() == 2; }, 10000));
}

TEST(CMemoryReleaserTest, APendingReleaseDoesNotHoldUpTheEnd)
{
    const auto start = std::chrono::steady_clock::now();
    {
        CMemoryReleaser releaser(std::chrono::hours(1));
        releaser.Request();
        EXPECT_EQ(releaser.GetReleaseCount(), 0);
    }
    // Far less than the hour it would have waited.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

}  // namespace
