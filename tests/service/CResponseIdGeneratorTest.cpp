#include <gtest/gtest.h>

#include <set>
#include <string>

#include "CResponseIdGenerator.h"

namespace {

// A fixed seed keeps the outcome the same on every run; the shared generator draws the same way.
TEST(CResponseIdGeneratorTest, IdentifiersInATightLoopAreDistinctLetters)
{
    CResponseIdGenerator generator(20240611);
    std::set<std::string> seen;
    std::set<char> letters;
    for (int i = 0; i < 100000; ++i) {
        const std::string id = generator.Next().GetBuffer();
        ASSERT_EQ(static_cast<std::size_t>(CResponseIdGenerator::kLength), id.size());
        for (char c : id) {
            ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << id;
            letters.insert(c);
        }
        ASSERT_TRUE(seen.insert(id).second) << "repeated after " << i << ": " << id;
    }
    EXPECT_EQ(52u, letters.size());
}

// Two generators seeded from the system's random source do not walk in step.
TEST(CResponseIdGeneratorTest, SeededGeneratorsDiffer)
{
    CResponseIdGenerator first;
    CResponseIdGenerator second;
    EXPECT_FALSE(first.Next() == second.Next());
}

}  // namespace
