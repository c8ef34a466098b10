// Pictures printed through the driver's drawBitmap (compressed graphics) preview pixel-identical to
// their thresholded form at the same position: a two-colour pattern against itself, and a grey picture
// against the rows the driver's uncompressed encoder packs for it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Base64Text.h"
#include "CLabelImage.h"
#include "CLabelPrinter.h"
#include "PngWriter.h"
#include "PreviewJob.h"

namespace {

std::string Bytes(const CZPNQueue& queue)
{
    return {reinterpret_cast<const char*>(queue.GetData()), static_cast<std::size_t>(queue.GetLength())};
}

// The label the driver's bytes for one drawBitmap print, on a 600 x 400 label.
PreviewLabel PrintThroughDriver(const std::vector<unsigned char>& file, int x, int y)
{
    CLabelPrinter printer;
    EXPECT_TRUE(printer.Graphics().drawBitmap(Base64Text(file).c_str(), x, y, CLabelImage::kOwnWidth, false));
    return RenderOne("SW600\r\nSL400,0,G,0\r\n" + Bytes(printer.GetCommandBuffer()) + "P1,1\r\n");
}

// Compares the label with packed rows placed at (x, y); nothing else may be black.
void ExpectRowsAt(const PreviewLabel& label, const std::vector<unsigned char>& rows, int nWidth, int nHeight,
                  int x, int y)
{
    EXPECT_TRUE(label.problems.IsEmpty()) << ProblemText(label);
    const int nBytesPerRow = (nWidth + 7) / 8;
    long long nBlack = 0;
    for (int r = 0; r < nHeight; ++r) {
        for (int c = 0; c < nWidth; ++c) {
            const bool bSet =
                (rows[static_cast<std::size_t>(r * nBytesPerRow + c / 8)] & (0x80 >> (c % 8))) != 0;
            nBlack += bSet ? 1 : 0;
            ASSERT_EQ(bSet, label.picture.Get(x + c, y + r)) << "at " << c << "," << r;
        }
    }
    EXPECT_EQ(nBlack, label.picture.CountBlack());
}

TEST(PreviewGraphicsTest, TwoColourPictureIsDrawnDotForDot)
{
    // 123 x 77 random dots with long white and black stretches, so that the runs of the compression
    // cross row ends.
    constexpr int kWidth = 123, kHeight = 77;
    std::vector<unsigned char> rows(static_cast<std::size_t>((kWidth + 7) / 8 * kHeight), 0);
    std::mt19937 random(26);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const bool bBlack = r < 20 ? false : r > 60 ? true : random() % 3 == 0;
            if (bBlack) rows[static_cast<std::size_t>(r * ((kWidth + 7) / 8) + c / 8)] |= 0x80 >> (c % 8);
        }
    }
    std::vector<unsigned char> png;
    XStringA error;
    ASSERT_TRUE(WriteMonoPng(rows.data(), kWidth, kHeight, (kWidth + 7) / 8, png, error))
        << error.GetBuffer();
    ExpectRowsAt(PrintThroughDriver(png, 37, 51), rows, kWidth, kHeight, 37, 51);
}

TEST(PreviewGraphicsTest, GreyPictureIsDrawnAsTheEncoderThresholdsIt)
{
    // A grey ramp with noise, as a binary PGM file.
    constexpr int kWidth = 200, kHeight = 90;
    std::string pgm = "P5\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    std::mt19937 random(3);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) pgm += static_cast<char>((c * 255 / kWidth + random() % 40) % 256);
    }
    const std::vector<unsigned char> file(pgm.begin(), pgm.end());

    // The driver's own uncompressed graphic of the same picture: its rows follow the 10-byte header.
    CLabelImage image;
    ASSERT_TRUE(image.LoadFromMemory(file.data(), static_cast<int>(file.size())));
    ASSERT_TRUE(image.MakeGraphic(0, 0, CLabelImage::kOwnWidth, -1, false));
    const std::string plain = Bytes(image.GetData());
    const std::vector<unsigned char> rows(plain.begin() + 10, plain.end());
    ExpectRowsAt(PrintThroughDriver(file, 300, 7), rows, kWidth, kHeight, 300, 7);
}

}  // namespace
