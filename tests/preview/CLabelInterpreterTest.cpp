// The interpreter's reading of the command language: label geometry from the settings and the
// catalogue, exact shapes, what a clear or a print command does, bytes in any pieces, and malformed or
// truncated input drawn as far as it goes with its problems listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "PreviewJob.h"
#include "ShapePainter.h"

namespace {

// Every black dot of the picture lies inside the box and every dot of the box is black.
void ExpectExactBox(const CMonoRaster& picture, int x0, int y0, int x1, int y1)
{
    int a, b, c, d;
    ASSERT_TRUE(picture.InkBox(a, b, c, d));
    EXPECT_EQ(x0, a);
    EXPECT_EQ(y0, b);
    EXPECT_EQ(x1 - 1, c);
    EXPECT_EQ(y1 - 1, d);
    EXPECT_EQ(static_cast<long long>(x1 - x0) * (y1 - y0), picture.CountBlack());
}

TEST(CLabelInterpreterTest, GeometryComesFromTheSettingsElseFromTheModel)
{
    struct Row
    {
        const char* pszCase;
        const char* pszModel;
        std::string strBytes;
        int nWidth;
        int nHeight;
    };
    const Row rows[] = {
        {"catalogue defaults, 4 inch paper at 203 dpi", "VL-420", "P1,1\r\n", 832, 1218},
        {"2 inch paper", "VL-200", "P1,1\r\n", 448, 609},
        {"300 dpi", "VL-300T", "P1,1\r\n", 832, 1350},
        {"width and length set", "VL-420", "SW400\r\nSL300,24,G,0\r\nP1,1\r\n", 400, 300},
        {"a width beyond the model's is capped", "VL-200", "SW900\r\nP1,1\r\n", 448, 609},
        {"the feed offset form leaves the length", "VL-420", "SL300,0,G,0\r\nSL5\r\nP1,1\r\n", 832, 300},
        {"a length beyond the setting's range is ignored", "VL-420", "SL400000,0,G,0\r\nP1,1\r\n", 832, 1218},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        PreviewModel model;
        ASSERT_TRUE(PreviewModel::FromCatalogue(row.pszModel, model));
        const PreviewLabel label = RenderOne(row.strBytes, model);
        EXPECT_EQ(row.nWidth, label.picture.GetWidth());
        EXPECT_EQ(row.nHeight, label.picture.GetHeight());
    }
}

TEST(CLabelInterpreterTest, BlocksAreExactAndTheMarginMovesThem)
{
    const std::string head = "SW200\r\nSL100,0,G,0\r\n";
    ExpectExactBox(RenderOne(head + "BD10,20,50,30,O\r\nP1,1\r\n").picture, 10, 20, 50, 30);
    ExpectExactBox(RenderOne(head + "SM5,7\r\nBD10,20,50,30,O\r\nP1,1\r\n").picture, 15, 27, 55, 37);
    // Corners given the other way round; erase and invert inside a filled box.
    ExpectExactBox(RenderOne(head + "BD50,30,10,20,O\r\nP1,1\r\n").picture, 10, 20, 50, 30);
    const PreviewLabel erased =
        RenderOne(head + "BD0,0,100,50,O\r\nBD0,0,100,25,D\r\nBD0,25,50,50,E\r\nP1,1\r\n");
    ExpectExactBox(erased.picture, 50, 25, 100, 50);
    // An outline of thickness 3 holds the box's edge dots and none inside.
    const PreviewLabel outline = RenderOne(head + "BD10,10,40,30,B,3\r\nP1,1\r\n");
    EXPECT_EQ(30 * 20 - 24 * 14, outline.picture.CountBlack());
    EXPECT_FALSE(outline.picture.Get(20, 20));
    EXPECT_TRUE(outline.picture.Get(12, 12));
    EXPECT_TRUE(outline.problems.IsEmpty()) << ProblemText(outline);
}

TEST(CLabelInterpreterTest, CirclesAreRingsOfTheirTableDiameter)
{
    for (int nSize = 1; nSize <= 6; ++nSize) {
        SCOPED_TRACE(nSize);
        const std::string line = "CD10,20," + std::to_string(nSize) + ",1\r\n";
        const PreviewLabel label = RenderOne("SW400\r\nSL400,0,G,0\r\n" + line + "P1,1\r\n");
        int x0, y0, x1, y1;
        ASSERT_TRUE(label.picture.InkBox(x0, y0, x1, y1));
        const int d = kCircleDiameters[nSize - 1];
        EXPECT_EQ(10, x0);
        EXPECT_EQ(20, y0);
        EXPECT_EQ(10 + d - 1, x1);
        EXPECT_EQ(20 + d - 1, y1);
        EXPECT_FALSE(label.picture.Get(10 + d / 2, 20 + d / 2)) << "a ring, not a disc";
    }
}

TEST(CLabelInterpreterTest, PrintClearAndOrientation)
{
    // Each print command makes a label from what came since the last one; a clear drops what was drawn.
    const std::vector<PreviewLabel> labels = RenderJob(
        "SW100\r\nSL50,0,G,0\r\nBD0,0,10,10,O\r\nP1,1\r\nBD0,0,20,20,O\r\nCB\r\nBD0,0,5,5,O\r\nP1,1\r\n"
        "SOB\r\nBD0,0,10,10,O\r\nP1,1\r\n");
    ASSERT_EQ(3u, labels.size());
    EXPECT_EQ(1, labels[0].nNumber);
    EXPECT_EQ(3, labels[2].nNumber);
    ExpectExactBox(labels[0].picture, 0, 0, 10, 10);
    ExpectExactBox(labels[1].picture, 0, 0, 5, 5);
    // Bottom first: the label turned half a turn.
    ExpectExactBox(labels[2].picture, 90, 40, 100, 50);
}

TEST(CLabelInterpreterTest, BytesInAnyPiecesGiveTheSameLabel)
{
    using namespace std::string_literals;
    const std::string bytes =
        "SW300\r\nSL200,0,G,0\r\nBD5,5,60,40,B,2\r\nT10,50,2,1,1,0,0,N,N,F,'Pieces'\r\n"s +
        "LCR\0\x0A\x00\x64\x00\x02\x00\x03\x00\xFF\x02\x12\x00\x03\r\n"s +
        "LD\x50\x00\x64\x00\x01\x00\x02\x00\xAA\x55"s + "B150,120,1,2,5,40,0,0,'X1'\r\nP1,1\r\n"s;
    const PreviewLabel whole = RenderOne(bytes);
    EXPECT_TRUE(whole.problems.IsEmpty()) << ProblemText(whole);
    std::mt19937 random(7);
    for (int nRound = 0; nRound < 20; ++nRound) {
        std::vector<PreviewLabel> labels;
        CLabelInterpreter interpreter(PreviewModel(),
                                      [&](PreviewLabel& l) { labels.push_back(std::move(l)); });
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 7, bytes.size() - i);
            interpreter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()) + i, n);
            i += n;
        }
        ASSERT_EQ(1u, labels.size());
        ASSERT_EQ(whole.picture.GetStride() * whole.picture.GetHeight(),
                  labels[0].picture.GetStride() * labels[0].picture.GetHeight());
        EXPECT_TRUE(std::equal(whole.picture.Data(),
                               whole.picture.Data() + whole.picture.GetStride() * whole.picture.GetHeight(),
                               labels[0].picture.Data()));
    }
    // The compressed graphic at (10, 100): FF 02 12 00 03 expands to the rows FF FF, 12 00 and 00 00.
    EXPECT_TRUE(whole.picture.Get(10, 100));
    EXPECT_TRUE(whole.picture.Get(25, 100));
    EXPECT_TRUE(whole.picture.Get(13, 101));
    EXPECT_TRUE(whole.picture.Get(16, 101));
    EXPECT_FALSE(whole.picture.Get(14, 101));
    EXPECT_FALSE(whole.picture.Get(10, 102));
    // The plain graphic's rows AA and 55.
    EXPECT_TRUE(whole.picture.Get(80, 100));
    EXPECT_FALSE(whole.picture.Get(81, 100));
    EXPECT_TRUE(whole.picture.Get(81, 101));
}

TEST(CLabelInterpreterTest, ZeroBytesBetweenCommandsAreSkipped)
{
    // The port's idle-line probe, one 0x00, may land before any command; a graphic's zero rows stay data.
    using namespace std::string_literals;
    const std::string commands[] = {
        "SW300\r\n",
        "SL200,0,G,0\r\n",
        "BD5,5,60,40,B,2\r\n",
        "LD\x50\x00\x64\x00\x01\x00\x02\x00\x00\xAA"s,
        "LCR\0\x0A\x00\x64\x00\x02\x00\x03\x00\x00\x02\xFF\x02\x12\x00\x01\r\n"s,
        "T10,50,2,1,1,0,0,N,N,F,'Probe'\r\n",
        "P1,1\r\n",
    };
    std::string plain, probed = "\0"s;
    for (const std::string& command : commands) {
        plain += command;
        probed += command + "\0"s;
    }
    const PreviewLabel expected = RenderOne(plain);
    const std::vector<PreviewLabel> labels = RenderJob(probed);
    ASSERT_EQ(1u, labels.size());
    EXPECT_TRUE(labels[0].problems.IsEmpty()) << ProblemText(labels[0]);
    const std::size_t nBytes =
        static_cast<std::size_t>(expected.picture.GetStride()) * expected.picture.GetHeight();
    ASSERT_EQ(nBytes,
              static_cast<std::size_t>(labels[0].picture.GetStride()) * labels[0].picture.GetHeight());
    EXPECT_TRUE(
        std::equal(expected.picture.Data(), expected.picture.Data() + nBytes, labels[0].picture.Data()));
    // The plain graphic's rows 00 and AA, the compressed one's 00 00, FF FF and 12 00.
    EXPECT_FALSE(labels[0].picture.Get(80, 100));
    EXPECT_TRUE(labels[0].picture.Get(80, 101));
    EXPECT_FALSE(labels[0].picture.Get(10, 100));
    EXPECT_TRUE(labels[0].picture.Get(10, 101));
    EXPECT_TRUE(labels[0].picture.Get(13, 102));
    EXPECT_GT(labels[0].picture.CountBlack(), 200) << "the text is drawn";
}

TEST(CLabelInterpreterTest, MalformedAndTruncatedInputIsDrawnAsFarAsItGoes)
{
    struct Row
    {
        const char* pszCase;
        std::string strBytes;
        const char* pszProblem;  // a part of the problem reported
        long long nBlack;        // dots drawn; -1: some
    };
    const std::string head = "SW100\r\nSL100,0,G,0\r\n";
    const Row rows[] = {
        {"unknown command", head + "ZZ9\r\nBD0,0,2,2,O\r\nP1,1\r\n", "unknown command \"ZZ9\"", 4},
        {"a field that is no number", head + "BD0,x,2,2,O\r\nP1,1\r\n", "field 2 is not a number", 0},
        {"too few fields", head + "BD0,0,2\r\nP1,1\r\n", "too few fields", 0},
        {"an unknown block kind", head + "BD0,0,2,2,Q\r\nP1,1\r\n", "block kind \"Q\"", 0},
        {"a box beyond the label", head + "BD90,90,120,120,O\r\nP1,1\r\n", "beyond the label", 100},
        {"a graphic cut short", head + std::string("LD\0\0\0\0\x01\0\x04\0\xFF\xFF", 12), "2 of 4 rows", 16},
        {"a run beyond the graphic", head + std::string("LCR\0\0\0\0\0\x01\0\x02\0\xFF\x05", 14) + "P1,1\r\n",
         "goes beyond its rows", 16},
        {"a text without closing quote", head + "T0,0,0,1,1,0,0,N,N,F,'AB\r\nP1,1\r\n", "no closing quote",
         -1},
        {"a bar code the library refuses", head + "B10,0,7,2,5,40,0,0,'12AB'\r\nP1,1\r\n", "EAN-13", 0},
        {"a rotation out of range", head + "T0,0,0,1,1,0,7,N,N,F,'A'\r\nP1,1\r\n", "rotation 7", -1},
        {"a line far too long", head + std::string(70000, 'T') + "\r\nBD0,0,1,1,O\r\nP1,1\r\n", "longer than",
         1},
        {"a huge multiple is capped", head + "T0,0,5,99,99,0,0,N,N,F,'W'\r\nP1,1\r\n", "multiple 99", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        const PreviewLabel label = RenderOne(row.strBytes);
        EXPECT_NE(std::string::npos, ProblemText(label).find(row.pszProblem)) << ProblemText(label);
        if (row.nBlack >= 0) {
            EXPECT_EQ(row.nBlack, label.picture.CountBlack());
        } else {
            EXPECT_GT(label.picture.CountBlack(), 0);
        }
    }
}

TEST(CLabelInterpreterTest, CommandAfterQuotedDataWithoutLineEndIsRead)
{
    // A line written straight to the printer without its line end runs into the next buffered line.
    const PreviewLabel label =
        RenderOne("SW400\r\nSL400,0,G,0\r\nT0,0,0,1,1,0,0,N,N,F,'A'BD300,300,310,310,O\r\nP1,1\r\n");
    EXPECT_TRUE(label.problems.IsEmpty()) << ProblemText(label);
    EXPECT_TRUE(label.picture.Get(305, 305));
    EXPECT_TRUE(label.picture.Get(1, 2));
}

}  // namespace
