/*
 * Checks a string list that locks itself: edits and lookups by index or text, copying, moving, and
 * use from several threads. Inserting or removing at a bad index is ignored, while reading at one
 * throws. The tests compare whole contents through Items, so order and count are checked together.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "XStringAList.h"

namespace {

// Items are built from C strings, so a text is seen here only up to its first NUL.
std::vector<std::string> Items(const XStringAList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetAt(i).GetBuffer());
    return items;
}

TEST(XStringAListTest, EditsAndLookups)
{
    XStringAList list;
    list.Add(XStringA("abc"));
    list.Add(XStringA("b"));
    list.InsertAt(1, XStringA("x"));
    list.InsertAt(9, XStringA("ignored"));
    EXPECT_EQ((std::vector<std::string>{"abc", "x", "b"}), Items(list));
    EXPECT_EQ(-1, list.Find(XStringA("")));
    EXPECT_EQ(0, list.Find(XStringA("ABC"), true));
    EXPECT_EQ(-1, list.Find(XStringA("ABC"), false));
    list.Remove(XStringA("x"));
    list.Remove(XStringA("missing"));
    list.RemoveAt(7);
    EXPECT_EQ((std::vector<std::string>{"abc", "b"}), Items(list));
    list.ElementAt(1).Append("c");
    EXPECT_STREQ("bc", list.GetAt(1).GetBuffer());
    EXPECT_THROW(list.GetAt(2), std::invalid_argument);
    EXPECT_THROW(list.ElementAt(-1), std::invalid_argument);
    list.Add(XStringA("after the error the lock is free"));
    EXPECT_EQ(3, list.GetCount());
}

TEST(XStringAListTest, CopiesAreIndependent)
{
    XStringAList list;
    list.Add(XStringA("a"));
    XStringAList copy(list);
    // Copying a list onto itself must neither empty nor double it; the check on "a" below shows
    // that.
    list.CopyTo(list);
    copy.Add(XStringA("b"));
    XStringAList other;
    other.Add(XStringA("old"));
    // CopyTo replaces "old", while AddList appends, which gives "a", "b" and then "a".
    copy.CopyTo(other);
    other.AddList(list);
    EXPECT_EQ((std::vector<std::string>{"a"}), Items(list));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), Items(other));
}

TEST(XStringAListTest, MovingKeepsTheTextUpToItsFirstNul)
{
    XStringAList list;
    XStringA plain("abc");
    list.Add(std::move(plain));
    XStringA withNul;
    // The explicit length carries the NUL into the string; the move into the list then cuts it to
    // "a".
    withNul.Append("a\0b", 3);
    list.Add(std::move(withNul));
    EXPECT_EQ(1, list.GetAt(1).GetLength());
    XStringAList target;
    target.Add(XStringA("old"));
    target = std::move(list);
    EXPECT_EQ((std::vector<std::string>{"abc", "a"}), Items(target));
    EXPECT_EQ(0, list.GetCount());  // NOLINT: a moved-from list is empty and usable
}

TEST(XStringAListTest, SharedBetweenThreads)
{
    XStringAList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i) {
                list.Add(XStringA("item"));
                // This holds for i = 0, 3, ... 498, so 167 times per thread. Each removal follows
                // an Add by the same thread, so the list is never empty here and each removal
                // takes one item, which leaves 4 * 333 = 1332.
                if (i % 3 == 0) list.RemoveAt(0);
                list.Find(XStringA("ITEM"), true);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(4 * (500 - 167), list.GetCount());
}

}  // namespace
