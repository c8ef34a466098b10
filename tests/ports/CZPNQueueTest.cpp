#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZPNData.h"
#include "CZPNQueue.h"

namespace {

std::string Bytes(const CZPNQueue& queue)
{
    return std::string(reinterpret_cast<const char*>(queue.GetData()),
                       static_cast<std::size_t>(queue.GetLength()));
}

// Every byte between the length and the capacity must be zero, whatever happened before.
bool TailIsZero(const CZPNQueue& queue)
{
    for (int i = queue.GetLength(); i < queue.GetCapacity(); ++i) {
        if (queue.GetData()[i] != 0) return false;
    }
    return true;
}

std::string Sequence(int nCount)
{
    std::string bytes;
    for (int i = 0; i < nCount; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    return bytes;
}

TEST(CZPNQueueTest, AppendFormsGrowToExactlyTheBytesNeeded)
{
    CZPNQueue queue;
    EXPECT_EQ(64, queue.GetCapacity());
    EXPECT_EQ(0, queue.GetLength());
    EXPECT_NE(nullptr, queue.GetData());

    const std::string hundred = Sequence(100);
    EXPECT_EQ(100, queue.Append(hundred.data(), 100));
    EXPECT_EQ(100, queue.GetCapacity());
    EXPECT_EQ(hundred, Bytes(queue));

    CZPNQueue other;
    EXPECT_EQ(3, other.AppendString(XStringA("^cu")));
    EXPECT_EQ(2, other.AppendCRLF());
    EXPECT_EQ(5, queue.AppendQueue(other));
    EXPECT_EQ(105, queue.GetCapacity());
    // Appending a queue to itself doubles it, even when that moves the array.
    EXPECT_EQ(105, queue.AppendQueue(queue));
    EXPECT_EQ(hundred + "^cu\r\n" + hundred + "^cu\r\n", Bytes(queue));
    EXPECT_EQ("^cu\r\n", Bytes(other));

    // Nothing to append.
    EXPECT_EQ(0, queue.Append(nullptr, 5));
    EXPECT_EQ(0, queue.Append("x", 0));
    EXPECT_EQ(0, queue.Append("x", -3));
    EXPECT_EQ(0, queue.AppendString(XStringA()));
    EXPECT_EQ(210, queue.GetLength());
}

TEST(CZPNQueueTest, ManySmallAppendsKeepEveryByteInOrder)
{
    CZPNQueue queue;
    const std::string expected = Sequence(200000);
    for (char c : expected) ASSERT_EQ(1, queue.Append(&c, 1));
    EXPECT_EQ(200000, queue.GetCapacity());
    EXPECT_EQ(expected, Bytes(queue));
    EXPECT_TRUE(TailIsZero(queue));
}

TEST(CZPNQueueTest, TakeDeliversFromTheFrontAndZeroesWhatItFrees)
{
    struct Row
    {
        const char* name;
        int nQueued;
        int nRequested;
        int nExpectedTaken;
    };
    const Row rows[] = {
        {"more than queued", 4, 10, 4},   {"less than queued", 10, 3, 3}, {"exactly queued", 6, 6, 6},
        {"from an empty queue", 0, 5, 0}, {"nothing requested", 5, 0, 0}, {"negative request", 5, -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string queued = Sequence(row.nQueued);
        for (bool bIntoQueue : {false, true}) {
            CZPNQueue queue;
            queue.Append(queued.data(), row.nQueued);
            std::string taken(16, '#');
            CZPNQueue dest;
            dest.AppendString(XStringA(">"));
            const int nTaken =
                bIntoQueue ? queue.TakeInto(dest, row.nRequested) : queue.Take(taken.data(), row.nRequested);
            EXPECT_EQ(row.nExpectedTaken, nTaken);
            if (bIntoQueue) {
                EXPECT_EQ(">" + queued.substr(0, static_cast<std::size_t>(row.nExpectedTaken)), Bytes(dest));
            } else {
                // Nothing is written past what was delivered.
                EXPECT_EQ(queued.substr(0, static_cast<std::size_t>(row.nExpectedTaken)) +
                              std::string(16 - static_cast<std::size_t>(row.nExpectedTaken), '#'),
                          taken);
            }
            EXPECT_EQ(queued.substr(static_cast<std::size_t>(row.nExpectedTaken)), Bytes(queue));
            EXPECT_TRUE(TailIsZero(queue));
        }
    }
}

TEST(CZPNQueueTest, TakeRefusesNullDestinationAndItself)
{
    CZPNQueue queue;
    queue.Append("abc", 3);
    EXPECT_EQ(0, queue.Take(nullptr, 3));
    EXPECT_EQ(0, queue.TakeInto(queue, 3));
    EXPECT_EQ("abc", Bytes(queue));
}

TEST(CZPNQueueTest, ClearKeepsTheArrayAndResetReplacesIt)
{
    CZPNQueue queue;
    const std::string bytes = Sequence(100);
    queue.Append(bytes.data(), 100);
    queue.Clear();
    EXPECT_EQ(0, queue.GetLength());
    EXPECT_EQ(100, queue.GetCapacity());
    EXPECT_TRUE(TailIsZero(queue));

    queue.Append(bytes.data(), 10);
    queue.Reset(8);
    EXPECT_EQ(0, queue.GetLength());
    EXPECT_EQ(8, queue.GetCapacity());
    EXPECT_TRUE(TailIsZero(queue));
    EXPECT_EQ(20, queue.Append(bytes.data(), 20));
    EXPECT_EQ(bytes.substr(0, 20), Bytes(queue));
}

TEST(CZPNQueueTest, ClearGivesBackALargeArray)
{
    CZPNQueue queue;
    const std::string large(CZPNQueue::kKeptOnClear + 1, 'x');
    queue.Append(large.data(), static_cast<int>(large.size()));
    queue.Clear();
    EXPECT_EQ(0, queue.GetLength());
    EXPECT_EQ(CZPNQueue::kDefaultCapacity, queue.GetCapacity());
    EXPECT_TRUE(TailIsZero(queue));
    EXPECT_EQ(3, queue.Append("abc", 3));
    EXPECT_EQ("abc", Bytes(queue));
}

TEST(CZPNQueueTest, CopiesOwnTheirBytesAndMovesLeaveAUsableQueue)
{
    CZPNData data;
    data.Append("label", 5);
    CZPNQueue copy(data);
    data.Append("!", 1);
    EXPECT_EQ("label", Bytes(copy));

    CZPNQueue moved(std::move(copy));
    EXPECT_EQ("label", Bytes(moved));
    EXPECT_EQ(0, copy.GetLength());  // NOLINT: a moved-from queue is empty and usable
    EXPECT_EQ(2, copy.Append("ok", 2));

    copy = moved;
    moved = std::move(data);
    EXPECT_EQ("label", Bytes(copy));
    EXPECT_EQ("label!", Bytes(moved));
}

}  // namespace
