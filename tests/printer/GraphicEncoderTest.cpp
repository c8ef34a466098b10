#include <gtest/gtest.h>

#include "GraphicEncoder.h"
#include "PictureFixture.h"

namespace {

using ByteList = std::vector<unsigned char>;

TEST(GraphicEncoderTest, HeadersAreLittleEndianWords)
{
    CZPNQueue plain, compressed;
    AppendGraphicHeader(plain, false, 0x1234, 7, 2, 0x0102);
    AppendGraphicHeader(compressed, true, 65536 + 5, 0, 1, 1);
    EXPECT_EQ(Bytes(plain), (ByteList{'L', 'D', 0x34, 0x12, 7, 0, 2, 0, 0x02, 0x01}));
    // A position beyond 16 bits keeps its low 16 bits.
    EXPECT_EQ(Bytes(compressed), (ByteList{'L', 'C', 'R', 0, 5, 0, 0, 0, 1, 0, 1, 0}));
}

TEST(GraphicEncoderTest, RunLengthEncoding)
{
    const struct
    {
        const char* name;
        ByteList in;
        ByteList out;
    } cases[] = {
        {"other bytes are copied", {0x12, 0x34}, {0x12, 0x34}},
        {"runs of 00 and FF", {0xFF, 0xFF, 0x12, 0x00}, {0xFF, 0x02, 0x12, 0x00, 0x01}},
        {"a run stops at another byte", {0x00, 0x00, 0xFF, 0x00}, {0x00, 0x02, 0xFF, 0x01, 0x00, 0x01}},
        {"exactly 255", ByteList(255, 0xFF), {0xFF, 0xFF}},
        {"300 zero bytes are two runs", ByteList(300, 0x00), {0x00, 0xFF, 0x00, 0x2D}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteList out;
        RunLengthEncode(c.in.data(), c.in.size(), out);
        EXPECT_EQ(out, c.out);
    }
}

TEST(GraphicEncoderTest, NinePixelsWideUseTwoBytesWithTheLowBitsClear)
{
    // Every pixel printed: the second byte of each row carries only the ninth pixel.
    CZPNQueue out;
    ASSERT_TRUE(AppendGraphic(out, MakeFilled(9, 2, CPixelBuffer::kBlack), 10, 20, 1, false));
    EXPECT_EQ(Bytes(out), (ByteList{'L', 'D', 10, 0, 20, 0, 2, 0, 2, 0, 0xFF, 0x80, 0xFF, 0x80}));
}

TEST(GraphicEncoderTest, BlankRowsCompressAcrossRowEnds)
{
    // Two rows of two blank bytes are one run of four.
    CZPNQueue out;
    ASSERT_TRUE(AppendGraphic(out, MakeFilled(16, 2, CPixelBuffer::kWhite), 0, 0, 1, true));
    EXPECT_EQ(Bytes(out), (ByteList{'L', 'C', 'R', 0, 0, 0, 0, 0, 2, 0, 2, 0, 0x00, 0x04}));
}

TEST(GraphicEncoderTest, PackingFollowsTheThreshold)
{
    // Without alpha a pixel is blank when all three channels reach the threshold.
    const CPixelBuffer picture = MakePicture({"#.x"}, 0xFF80FF80u);
    ByteList rows;
    ASSERT_TRUE(PackRows(picture, 0x80, rows));
    EXPECT_EQ(rows, ByteList{0x80});
    ASSERT_TRUE(PackRows(picture, 0x81, rows));
    EXPECT_EQ(rows, ByteList{0xA0});
}

TEST(GraphicEncoderTest, TransparentPixelsAreBlankWhateverTheirColour)
{
    // Row 0: opaque black, transparent black, transparent red, opaque white. Row 1: opaque pixels
    // with a zero channel print even when bright.
    CPixelBuffer picture = MakePicture({"#xy.", "abc."}, 0, true);
    picture.Row(0)[1] = 0x00000000u;
    picture.Row(0)[2] = 0x00FF0000u;
    picture.Row(1)[0] = 0xFFFFFF00u;
    picture.Row(1)[1] = 0xFF808080u;
    picture.Row(1)[2] = 0xFF7F7F7Fu;
    ByteList rows;
    ASSERT_TRUE(PackRows(picture, 0x80, rows));
    EXPECT_EQ(rows, (ByteList{0x80, 0xA0}));
}

}  // namespace
