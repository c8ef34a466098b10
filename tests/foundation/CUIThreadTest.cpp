#include <gtest/gtest.h>

#include "CUIThread.h"

namespace {

TEST(CUIThreadTest, RunStartsOneWorkerThatEndsWhenSignalled)
{
    CUIThread holder(nullptr, CUIThread::kMessageWindowResource);
    EXPECT_FALSE(holder.HasWorker());
    holder.Run();
    holder.Run();
    EXPECT_TRUE(holder.HasWorker());
    holder.Signal();
    holder.Join();
    EXPECT_FALSE(holder.HasWorker());
    // A new Run after the worker ended starts a new one; the destructor signals and joins it.
    holder.Run();
    EXPECT_TRUE(holder.HasWorker());
}

}  // namespace
