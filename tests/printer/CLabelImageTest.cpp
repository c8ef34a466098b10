#include <gtest/gtest.h>

#include "CLabelImage.h"
#include "PictureFixture.h"

namespace {

using ByteList = std::vector<unsigned char>;

Graphic Make(CPixelBuffer picture, int nWidth, int nDitherMode, bool bCompressed = false)
{
    CLabelImage image;
    EXPECT_TRUE(image.LoadFromBitmap(std::move(picture)));
    EXPECT_TRUE(image.MakeGraphic(3, 4, nWidth, nDitherMode, bCompressed));
    return ReadGraphic(Bytes(image.GetData()));
}

TEST(CLabelImageTest, WidthRequestsResampleWithTruncation)
{
    const struct
    {
        const char* name;
        int nWidth, nHeight, nAsked;
        int nDots, nRows;
    } cases[] = {
        {"own width kept", 600, 300, CLabelImage::kOwnWidth, 600, 300},
        {"same width kept", 600, 300, 600, 600, 300},
        {"halved", 600, 300, 300, 300, 150},
        {"61 dots of 7 pixels give 60", 7, 7, 61, 60, 60},
        {"enlarged", 10, 3, 20, 20, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Graphic g = Make(MakeFilled(c.nWidth, c.nHeight, CPixelBuffer::kBlack), c.nAsked, -1);
        EXPECT_EQ(g.nBytesPerRow, (c.nDots + 7) / 8);
        EXPECT_EQ(g.nRows, c.nRows);
        EXPECT_EQ(static_cast<int>(g.body.size()), g.nBytesPerRow * g.nRows);
        EXPECT_EQ(CountSetBits(g.body), c.nDots * c.nRows);
        EXPECT_EQ(g.x, 3);
        EXPECT_EQ(g.y, 4);
    }
}

TEST(CLabelImageTest, NearestResampleKeepsTheLayout)
{
    // Doubling a 2 x 2 checker gives blocks of 2 x 2.
    const Graphic g = Make(MakePicture({"#.", ".#"}), 4, -1);
    EXPECT_EQ(g.body, (ByteList{0xC0, 0xC0, 0x30, 0x30}));
}

TEST(CLabelImageTest, WidthsThatGiveNoPictureOrTooLargeOneFail)
{
    for (int nAsked : {0, -1, -12, 16001}) {
        SCOPED_TRACE(nAsked);
        CLabelImage image;
        ASSERT_TRUE(image.LoadFromBitmap(MakeFilled(4, 4, CPixelBuffer::kBlack)));
        EXPECT_FALSE(image.MakeGraphic(0, 0, nAsked, -1, true));
        EXPECT_EQ(image.GetData().GetLength(), 0);
    }
    // A wide strip asked smaller would keep no row at all.
    CLabelImage strip;
    ASSERT_TRUE(strip.LoadFromBitmap(MakeFilled(100, 1, CPixelBuffer::kBlack)));
    EXPECT_FALSE(strip.MakeGraphic(0, 0, 50, -1, true));
    // Nothing loaded, nothing made.
    CLabelImage empty;
    EXPECT_FALSE(empty.MakeGraphic(0, 0, CLabelImage::kOwnWidth, -1, true));
}

TEST(CLabelImageTest, RowZeroIsTheTopOfThePicture)
{
    const Graphic g = Make(MakePicture({"########", "........", "........"}), CLabelImage::kOwnWidth, -1);
    EXPECT_EQ(g.body, (ByteList{0xFF, 0x00, 0x00}));
}

TEST(CLabelImageTest, DarkGreyIsSolidWhenReducedAndSpeckledWhenDithered)
{
    // Luminance 64: the nearer of black and white is black, while error diffusion leaves about a
    // quarter of the dots white.
    const std::uint32_t kGrey = 0xFF404040u;
    const Graphic reduced = Make(MakeFilled(64, 64, kGrey), CLabelImage::kOwnWidth, -1);
    EXPECT_EQ(CountSetBits(reduced.body), 64 * 64);
    const Graphic dithered = Make(MakeFilled(64, 64, kGrey), CLabelImage::kOwnWidth, 0);
    EXPECT_GT(CountSetBits(dithered.body), 64 * 64 * 65 / 100);
    EXPECT_LT(CountSetBits(dithered.body), 64 * 64 * 85 / 100);
}

TEST(CLabelImageTest, LightColoursReduceToBlank)
{
    // Light grey and yellow are nearer white; dark blue nearer black.
    CPixelBuffer picture = MakePicture({"abc."});
    picture.Row(0)[0] = 0xFFC0C0C0u;
    picture.Row(0)[1] = 0xFFFFFF00u;
    picture.Row(0)[2] = 0xFF000080u;
    EXPECT_EQ(Make(std::move(picture), CLabelImage::kOwnWidth, -1).body, ByteList{0x20});
}

TEST(CLabelImageTest, PictureWithAlphaSkipsReductionAndUsesItsOptimalThreshold)
{
    // Transparent pixels are blank whatever their colour; opaque dark pixels print, opaque light ones
    // stay blank, with or without dithering.
    CPixelBuffer picture = MakePicture({"#ab.", ".c#d"}, 0, true);
    picture.Row(0)[1] = 0x00FF0000u;
    picture.Row(0)[2] = 0x00000000u;
    picture.Row(1)[1] = 0x00FFFFFFu;
    picture.Row(1)[3] = 0xFF0A0A0Au;
    for (int nDither : {-1, 0}) {
        SCOPED_TRACE(nDither);
        CPixelBuffer copy;
        copy.Allocate(4, 2);
        std::copy(picture.Data(), picture.Data() + 8, copy.Data());
        copy.SetAlpha(true);
        EXPECT_EQ(Make(std::move(copy), CLabelImage::kOwnWidth, nDither).body, (ByteList{0x80, 0x30}));
    }
}

TEST(CLabelImageTest, TextRotationsTurnThePicture)
{
    // A 10 x 3 text picture with one dot in its top-left corner.
    const struct
    {
        int nRotation;
        int nBytesPerRow, nRows;
        int nDotRow, nDotColumn;
    } cases[] = {
        {0, 2, 3, 0, 0},
        {1, 1, 10, 0, 2},  // clockwise: the top goes to the right
        {2, 2, 3, 2, 9},
        {3, 1, 10, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRotation);
        CPixelBuffer picture = MakeFilled(10, 3, CPixelBuffer::kWhite);
        picture.Row(0)[0] = 0xFFFEFEFEu;  // anything but pure white prints in a text
        CLabelImage image;
        ASSERT_TRUE(image.LoadFromBitmap(std::move(picture)));
        ASSERT_TRUE(image.MakeTextGraphic(c.nRotation, 0, 0, false));
        const Graphic g = ReadGraphic(Bytes(image.GetData()));
        EXPECT_EQ(g.nBytesPerRow, c.nBytesPerRow);
        EXPECT_EQ(g.nRows, c.nRows);
        ByteList expected(static_cast<std::size_t>(c.nBytesPerRow * c.nRows), 0);
        expected[c.nDotRow * c.nBytesPerRow + c.nDotColumn / 8] =
            static_cast<unsigned char>(0x80 >> (c.nDotColumn % 8));
        EXPECT_EQ(g.body, expected);
    }
    CLabelImage image;
    ASSERT_TRUE(image.LoadFromBitmap(MakeFilled(2, 2, CPixelBuffer::kWhite)));
    EXPECT_FALSE(image.MakeTextGraphic(4, 0, 0, false));
    EXPECT_EQ(image.GetData().GetLength(), 0);
}

}  // namespace
