/*
 * Feeds a table of texts to DecodeHexText and compares both the returned flag and the bytes left
 * in the vector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexText.h"

namespace {

TEST(HexTextTest, DecodesWhatAClientWrites)
{
    struct Row
    {
        const char* pszCase;
        const char* pszText;
        bool bDecodes;
        std::string strBytes;
    };
    // The row that ends in a zero byte passes its length of 4, because a string built from the
    // literal alone would stop at the NUL.
    const Row rows[] = {
        {"plain", "1B40", true, "\x1B\x40"},
        {"spaces between and inside pairs", "1B 4 0 0d0A", true, "\x1B\x40\x0D\x0A"},
        {"every byte value", "7C 80 FF 00", true, std::string("\x7C\x80\xFF\0", 4)},
        {"white space at the ends", "\t 41\r\n", true, "A"},
        {"spaces only", "   ", true, ""},
        {"odd digit count", "1B4", false, ""},
        {"not a digit", "1G", false, ""},
        {"white space inside", "41\t42", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        // The stale byte makes sure that decoding replaces the old contents, and that a failed
        // decode leaves the vector empty.
        std::vector<unsigned char> bytes{0xEE};
        EXPECT_EQ(row.bDecodes, DecodeHexText(row.pszText, bytes));
        EXPECT_EQ(row.strBytes, std::string(bytes.begin(), bytes.end()));
    }
}

}  // namespace
