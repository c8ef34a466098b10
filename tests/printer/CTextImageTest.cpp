#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CTextImage.h"
#include "CTextPainter.h"
#include "LabelGraphics.h"
#include "PictureFixture.h"

// Text pixels depend on the fonts installed: these tests look at sizes and ink, not at exact pixels.

namespace {

constexpr const char* kFace = "DejaVu Sans";

int InkedPixels(const CPixelBuffer& picture)
{
    int n = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) n += (picture.Row(y)[x] & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

// The renderer's own extent of a text, as the two methods measure it.
void Extent(const char* text, int nSize, bool bBold, bool bItalic, int& cx, int& cy)
{
    const XStringA strText(text), strFace(kFace);
    CTextPainter painter(strText.ToWide(CodePage::Utf8), strFace.ToWide(CodePage::Utf8),
                         CTextImage::PixelHeight(nSize), bBold, bItalic, false);
    ASSERT_TRUE(painter.IsReady());
    painter.Measure(cx, cy);
}

TEST(CTextImageTest, PixelHeightRoundsHalvesUp)
{
    const int cases[][2] = {{50, 67}, {9, 12}, {12, 16}, {1, 1}, {2, 3}, {10, 13}};
    for (const auto& c : cases) EXPECT_EQ(CTextImage::PixelHeight(c[0]), c[1]) << c[0];
}

TEST(CTextImageTest, PlainMethodAddsTheHeightForItalicsAnd16Rows)
{
    for (bool bItalic : {false, true}) {
        SCOPED_TRACE(bItalic);
        int cx = 0, cy = 0;
        Extent("Test...", 50, true, bItalic, cx, cy);
        const CPixelBuffer plain = CTextImage("Test...", kFace, 50, bItalic, true, false).RenderPlain();
        const CPixelBuffer measured = CTextImage("Test...", kFace, 50, bItalic, true, false).RenderMeasured();
        EXPECT_EQ(plain.GetWidth(), bItalic ? cx + cy : cx);
        EXPECT_EQ(plain.GetHeight(), cy + 16);
        EXPECT_EQ(measured.GetHeight(), cy);
        EXPECT_GT(cy, 50);
        EXPECT_GT(InkedPixels(plain), 0);
        // The same glyphs, the same ink, whichever method drew them.
        EXPECT_EQ(InkedPixels(plain), InkedPixels(measured));
    }
}

TEST(CTextImageTest, MeasuredMethodCoversTheInk)
{
    // The width reaches one past the last column the text may ink (its extent plus its last
    // character), and every inked pixel lies inside it.
    int cx = 0, cy = 0;
    Extent("Printing", 50, true, false, cx, cy);
    const CPixelBuffer measured = CTextImage("Printing", kFace, 50, false, true, false).RenderMeasured();
    EXPECT_GT(measured.GetWidth(), cx);
    EXPECT_LE(measured.GetWidth(), 2 * cx);
    EXPECT_GT(InkedPixels(measured), cx);
    // Bold inks more than regular, underline more again.
    const int nRegular = InkedPixels(CTextImage("Printing", kFace, 50, false, false, false).RenderMeasured());
    const int nUnderlined =
        InkedPixels(CTextImage("Printing", kFace, 50, false, false, true).RenderMeasured());
    EXPECT_GT(InkedPixels(measured), nRegular);
    EXPECT_GT(nUnderlined, nRegular);
}

TEST(CTextImageTest, UnknownFaceFallsBackToAnInstalledOne)
{
    const CPixelBuffer picture =
        CTextImage("Fallback", "No Such Face 4711", 20, false, false, false).RenderMeasured();
    EXPECT_TRUE(picture.IsValid());
    EXPECT_GT(InkedPixels(picture), 0);
}

TEST(CTextImageTest, NothingToDrawGivesNoPicture)
{
    EXPECT_FALSE(CTextImage("", kFace, 20, false, false, false).RenderMeasured().IsValid());
    EXPECT_FALSE(CTextImage("", kFace, 20, false, false, false).RenderPlain().IsValid());
    EXPECT_FALSE(CTextImage("text", kFace, 0, false, false, false).RenderPlain().IsValid());
    // A text whose picture would be beyond the pixel limits.
    EXPECT_FALSE(CTextImage("huge", kFace, 100000, false, false, false).RenderMeasured().IsValid());
}

TEST(CTextImageTest, WorkerThreadsRenderTheSameAsTheMainThread)
{
    // Texts are rendered on the printers' controller threads, several at once.
    const int nExpected = InkedPixels(CTextImage("Thread", kFace, 24, false, true, false).RenderMeasured());
    std::vector<int> inked(4, -1);
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < inked.size(); ++i) {
        workers.emplace_back([&inked, i] {
            for (int n = 0; n < 5; ++n)
                inked[i] = InkedPixels(CTextImage("Thread", kFace, 24, false, true, false).RenderMeasured());
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int n : inked) EXPECT_EQ(n, nExpected);
}

TEST(CTextImageTest, TextIsDrawnInUnicode)
{
    // Letters the code page lacks are drawn as themselves: the picture is the painter's own picture of the
    // same text, not that of the "?" the code page would have put in their place.
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    const CPixelBuffer drawn = CTextImage("Grüße, Łódź", kFace, 30, false, false, false).RenderPlain();
    const CTextPainter painter(u"Grüße, Łódź", u"DejaVu Sans", CTextImage::PixelHeight(30), false, false,
                               false);
    int cx = 0, cy = 0;
    painter.Measure(cx, cy);
    CPixelBuffer expected;
    ASSERT_TRUE(painter.Draw(cx, cy + 16, true, expected));
    ASSERT_EQ(drawn.GetWidth(), expected.GetWidth());
    ASSERT_EQ(drawn.GetHeight(), expected.GetHeight());
    int nDiffering = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x) nDiffering += drawn.Row(y)[x] != expected.Row(y)[x];
    EXPECT_EQ(0, nDiffering);
    EXPECT_NE(InkedPixels(drawn),
              InkedPixels(CTextImage("Grüße, ?ód?", kFace, 30, false, false, false).RenderPlain()));
}

TEST(CTextImageTest, TrueTypeGraphicsTurnWithTheRotation)
{
    int cx = 0, cy = 0;
    Extent("Ab", 20, false, false, cx, cy);
    const struct
    {
        int nRotation;
        int nBytesPerRow, nRows;
    } cases[] = {{0, (cx + 7) / 8, cy + 16},
                 {1, (cy + 16 + 7) / 8, cx},
                 {2, (cx + 7) / 8, cy + 16},
                 {3, (cy + 16 + 7) / 8, cx}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRotation);
        CZPNQueue commands;
        ASSERT_TRUE(AppendTrueTypeText(commands, "Ab", 5, 6, kFace, 20, c.nRotation, false, false, false,
                                       false, kTextMethodPlain));
        const Graphic g = ReadGraphic(Bytes(commands));
        EXPECT_FALSE(g.bCompressed);
        EXPECT_EQ(g.nBytesPerRow, c.nBytesPerRow);
        EXPECT_EQ(g.nRows, c.nRows);
        EXPECT_GT(CountSetBits(g.body), 0);
    }
    CZPNQueue commands;
    EXPECT_FALSE(AppendTrueTypeText(commands, "Ab", 0, 0, kFace, 20, 4, false, false, false, true,
                                    kTextMethodMeasured));
    EXPECT_FALSE(
        AppendTrueTypeText(commands, "", 0, 0, kFace, 20, 0, false, false, false, true, kTextMethodMeasured));
    EXPECT_EQ(commands.GetLength(), 0);
}

}  // namespace
