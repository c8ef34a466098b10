#include <gtest/gtest.h>

#include "ImageSamples.h"
#include "LabelGraphics.h"
#include "PictureFixture.h"

namespace {

using ByteList = std::vector<unsigned char>;

TEST(LabelGraphicsTest, Base64ImageIsAppendedCompressedAfterWhatTheBufferHolds)
{
    CZPNQueue commands;
    commands.AppendString("SS3\r\n");
    ASSERT_TRUE(AppendBitmapBase64(commands, samples::kRgb9Png, 40, 50, -11, false));
    const ByteList bytes = Bytes(commands);
    ASSERT_GT(bytes.size(), 5u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "SS3\r\n");
    const Graphic g = ReadGraphic(ByteList(bytes.begin() + 5, bytes.end()));
    EXPECT_TRUE(g.bCompressed);
    EXPECT_EQ(g.x, 40);
    EXPECT_EQ(g.y, 50);
    EXPECT_EQ(g.nBytesPerRow, 2);
    EXPECT_EQ(g.nRows, 2);
    EXPECT_EQ(g.body, (ByteList{0xFF, 0x01, 0x80, 0x00, 0x02}));
}

TEST(LabelGraphicsTest, ImageFileIsAppendedAtTheAskedWidth)
{
    const std::string file = samples::Decode(samples::kRgb9Bmp);
    const ByteList picture(file.begin(), file.end());
    for (bool bCompressed : {false, true}) {
        SCOPED_TRACE(bCompressed);
        CZPNQueue commands;
        ASSERT_TRUE(AppendBitmapBytes(commands, picture, 1, 2, 18, true, bCompressed));
        const Graphic g = ReadGraphic(Bytes(commands));
        EXPECT_EQ(g.bCompressed, bCompressed);
        EXPECT_EQ(g.nBytesPerRow, 3);
        EXPECT_EQ(g.nRows, 4);
        // Doubled: two black rows, two white.
        const ByteList rows{0xFF, 0xFF, 0xC0, 0xFF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0};
        if (bCompressed) {
            EXPECT_EQ(g.body, (ByteList{0xFF, 0x02, 0xC0, 0xFF, 0x02, 0xC0, 0x00, 0x06}));
        } else {
            EXPECT_EQ(g.body, rows);
        }
    }
}

TEST(LabelGraphicsTest, FailuresLeaveTheBufferUntouched)
{
    CZPNQueue commands;
    commands.AppendString("SS3\r\n");
    EXPECT_FALSE(AppendBitmapBytes(commands, ByteList(), 0, 0, -11, false, true));
    EXPECT_FALSE(AppendBitmapBase64(commands, "", 0, 0, -11, false));
    EXPECT_FALSE(AppendBitmapBase64(commands, "aGVsbG8=", 0, 0, -11, false));  // "hello"
    EXPECT_FALSE(AppendBitmapBase64(commands, samples::kRgb9Png, 0, 0, 0, false));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(commands.GetData()), commands.GetLength()),
              "SS3\r\n");
}

}  // namespace
