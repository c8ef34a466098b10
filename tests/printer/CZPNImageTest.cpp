/*
 * Loads pictures from memory and from files and checks what the image classes make of them. Good
 * samples are drawn at their own width and the packed one-bit rows compared, which proves row
 * order, padding and the handling of alpha in one step. Bad input must fail, leave the object
 * empty and write a trace that names the reason where the driver itself finds it. The pictures
 * come from the sample header; files are written to a temporary folder.
 */
#include <gtest/gtest.h>

#include "CLabelImage.h"
#include "CZPNImage.h"
#include "ImageSamples.h"
#include "PictureFixture.h"
#include "TempFolder.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

using ByteList = std::vector<unsigned char>;

// The length is passed along because picture data contains zero bytes and cannot be measured as
// text.
bool LoadBytes(CZPNImage& image, const std::string& bytes)
{
    return image.LoadFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
}

// The packed rows of a loaded picture drawn at its own width without dithering.
ByteList PackedRows(CLabelImage& image)
{
    EXPECT_TRUE(image.MakeGraphic(0, 0, CLabelImage::kOwnWidth, -1, false));
    return ReadGraphic(Bytes(image.GetData())).body;
}

TEST(CZPNImageTest, FormatsLoadFromBytesTopRowFirst)
{
    // Each row starts on a new byte, leftmost pixel in the highest bit, 1 for a printed dot. Nine
    // black pixels are FF 80; dots at columns 0, 3, 6 and 9 are 92 40; the alpha sample's second
    // row prints columns 2 and 3, hence 30.
    const struct
    {
        const char* name;
        const char* base64;
        int nWidth, nHeight;
        ByteList rows;
    } cases[] = {
        {"PNG", samples::kRgb9Png, 9, 2, {0xFF, 0x80, 0x00, 0x00}},
        {"BMP, stored bottom row first", samples::kRgb9Bmp, 9, 2, {0xFF, 0x80, 0x00, 0x00}},
        {"grey PNG", samples::kGreyPng, 10, 3, {0x00, 0x00, 0x92, 0x40, 0x00, 0x00}},
        {"PNG with alpha", samples::kRgbaPng, 4, 2, {0x80, 0x30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLabelImage image;
        ASSERT_TRUE(LoadBytes(image, samples::Decode(c.base64)));
        EXPECT_EQ(image.GetWidth(), c.nWidth);
        EXPECT_EQ(image.GetHeight(), c.nHeight);
        EXPECT_EQ(PackedRows(image), c.rows);
    }
}

TEST(CZPNImageTest, FileFormatComesFromTheContentNotTheName)
{
    TempFolder folder;
    const std::string path = folder.Write("picture.jpg", samples::Decode(samples::kRgb9Png));
    CLabelImage image;
    ASSERT_TRUE(image.Load(path.c_str()));
    EXPECT_EQ(PackedRows(image), (ByteList{0xFF, 0x80, 0x00, 0x00}));
}

TEST(CZPNImageTest, BadPicturesFailWithATrace)
{
    const std::string png = samples::Decode(samples::kRgb9Png);
    std::string corrupt = png;
    // The PNG signature (8 bytes), the header chunk (25) and the next chunk's length and type (8)
    // make 41, and the end chunk takes the last 12. Both ends stay well-formed, so the damage is
    // met only after the header has been read.
    for (std::size_t i = 41; i < corrupt.size() - 12; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "no image bytes"},
        {"not a picture", "hello, world", "unknown image format"},
        {"truncated", png.substr(0, png.size() / 2), ""},
        {"corrupt data", corrupt, ""},
        {"zero-sized", samples::PngDeclaring(0, 0), ""},
        {"wider than 16000", samples::PngDeclaring(16001, 1), "image too large: 16001 x 1"},
        {"over 256 MiB of pixels", samples::PngDeclaring(15000, 15000), "image too large: 15000 x 15000"},
        {"a decompression bomb", samples::PngDeclaring(0x7FFFFFFF, 0x7FFFFFFF), ""},
        {"vector formats are not taken", "<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>",
         "unknown image format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture trace(kMainTraceKey);
        CLabelImage image;
        EXPECT_FALSE(LoadBytes(image, c.bytes));
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_FALSE(image.MakeGraphic(0, 0, CLabelImage::kOwnWidth, -1, true));
        EXPECT_EQ(image.GetData().GetLength(), 0);
        EXPECT_EQ(trace.Count("CZPNImage::LoadFromMemory"), 1);
        // An empty reason marks the cases where no particular wording is expected; the trace line
        // counted above is still required.
        if (*c.reason != '\0') {
            EXPECT_EQ(trace.Count(c.reason), 1) << trace.Text();
        }
    }
}

TEST(CZPNImageTest, MissingOrUnreadableFilesFail)
{
    TempFolder folder;
    TraceCapture trace(kMainTraceKey);
    CZPNImage image;
    EXPECT_FALSE(image.Load(folder.File("missing.png").c_str()));
    EXPECT_FALSE(image.Load(folder.Path().c_str()));
    EXPECT_FALSE(image.Load(folder.Write("text.png", "not a picture").c_str()));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(trace.Count("CZPNImage::Load"), 3);
    // The folder counts as not found, like the missing file; the text file is found and fails on
    // its content, so two of the three failures carry this reason.
    EXPECT_EQ(trace.Count("file not found"), 2);
}

TEST(CZPNImageTest, ALoadThatFailsDropsThePictureBefore)
{
    // One object is loaded twice on purpose: if the second load kept the old pixels, a caller
    // could print the earlier picture in place of the broken one.
    CZPNImage image;
    ASSERT_TRUE(LoadBytes(image, samples::Decode(samples::kRgb9Png)));
    EXPECT_FALSE(LoadBytes(image, "garbage"));
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.GetHeight(), 0);
}

}  // namespace
