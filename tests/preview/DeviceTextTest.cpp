// Device-font texts sit in the box their font's cell, multipliers, gap and rotation give: the ink's
// bounding box is checked, not the glyphs' shapes. "H" has ink in the first column and the first row of
// its cell, so the ink starts at the text's origin.
#include <gtest/gtest.h>

#include "DeviceFonts.h"
#include "PreviewJob.h"

namespace {

struct Row
{
    const char* pszFont;
    int nH;
    int nV;
    int nGap;
    int nRotation;
    const char* pszAlign;
    const char* pszText;
    const char* pszBold;
};

TEST(DeviceTextTest, InkFillsTheBoxOfTheFontCellsTurnedAboutTheOrigin)
{
    const Row rows[] = {
        {"0", 1, 1, 0, 0, "F", "HH", "N"},  {"3", 2, 3, 0, 0, "F", "HHH", "N"},
        {"5", 1, 2, 4, 1, "L", "HIH", "N"}, {"a", 3, 1, 0, 2, "F", "HH", "N"},
        {"9", 2, 2, 2, 3, "F", "HH", "B"},  {"4", 1, 1, 0, 0, "R", "HH", "N"},
    };
    constexpr int x = 300, y = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pszFont) + " rotation " + std::to_string(row.nRotation) + " " +
                     row.pszAlign);
        const std::string line = "T" + std::to_string(x) + "," + std::to_string(y) + "," + row.pszFont + "," +
                                 std::to_string(row.nH) + "," + std::to_string(row.nV) + "," +
                                 std::to_string(row.nGap) + "," + std::to_string(row.nRotation) + ",N," +
                                 row.pszBold + "," + row.pszAlign + ",'" + row.pszText + "'\r\n";
        const PreviewLabel label = RenderOne("SW600\r\nSL600,0,G,0\r\n" + line + "P1,1\r\n");
        EXPECT_TRUE(label.problems.IsEmpty()) << ProblemText(label);

        DeviceFontCell cell{};
        ASSERT_TRUE(FindDeviceFont(row.pszFont, cell));
        const int nCellW = cell.nWidth * row.nH, nCellH = cell.nHeight * row.nV;
        const int n = static_cast<int>(std::string(row.pszText).size());
        const int nBoxW = n * nCellW + (n - 1) * row.nGap;
        // The box along the text (u) and across it (v), and where the ink must reach at least: all but
        // the glyph design's blank last column and row.
        const int u0 = std::string(row.pszAlign) == "R" ? -nBoxW : 0;
        const int nMinU = nBoxW - nCellW / 6 - 1, nMinV = nCellH * 7 / 8 - 1;
        int a, b, c, d;
        ASSERT_TRUE(label.picture.InkBox(a, b, c, d));
        const int nAlong = row.nRotation % 2 == 0 ? c - a + 1 : d - b + 1;
        const int nAcross = row.nRotation % 2 == 0 ? d - b + 1 : c - a + 1;
        EXPECT_GE(nAlong, nMinU);
        EXPECT_LE(nAlong, nBoxW);
        EXPECT_GE(nAcross, nMinV);
        EXPECT_LE(nAcross, nCellH);
        // The text's start corner sits at the origin, turned clockwise about it.
        switch (row.nRotation) {
            case 0:
                EXPECT_EQ(x + u0, a);
                EXPECT_EQ(y, b);
                break;
            case 1:
                EXPECT_EQ(x - 1, c);
                EXPECT_EQ(y + u0, b);
                break;
            case 2:
                EXPECT_EQ(x - 1 - u0, c);
                EXPECT_EQ(y - 1, d);
                break;
            default:
                EXPECT_EQ(x, a);
                EXPECT_EQ(y - 1 - u0, d);
                break;
        }
    }
}

TEST(DeviceTextTest, ReverseTextFillsItsWholeBox)
{
    const PreviewLabel label = RenderOne("SW600\r\nSL600,0,G,0\r\nT10,20,2,1,1,0,0,R,N,F,'ab'\r\nP1,1\r\n");
    int a, b, c, d;
    ASSERT_TRUE(label.picture.InkBox(a, b, c, d));
    EXPECT_EQ(10, a);
    EXPECT_EQ(20, b);
    EXPECT_EQ(10 + 2 * 16 - 1, c);
    EXPECT_EQ(20 + 25 - 1, d);
}

}  // namespace
