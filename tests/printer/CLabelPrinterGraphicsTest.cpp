// The graphic operations of the driver: pictures from files and Base64 text and TrueType texts each
// append one graphic command with the asked position, size and encoding; refusals append nothing; paths
// that are not regular files fail before anything is loaded. Texts need the GUI runtime (this program's
// main starts it offscreen).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CFileFolders.h"
#include "CLabelImage.h"
#include "CLabelPrinter.h"
#include "ImageSamples.h"
#include "LabelGraphics.h"
#include "LabelLineCase.h"
#include "PictureFixture.h"
#include "TempFolder.h"
#include "TraceCapture.h"

namespace {

using P = CLabelPrinter;
using ByteList = std::vector<unsigned char>;

constexpr const char* kFace = "DejaVu Sans";

std::string Text(const ByteList& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// 8 x 2 pixels of mid grey as a binary PGM file: the plain reduction turns it white, dithering does not.
std::string GreyPgm()
{
    return "P5\n8 2\n255\n" + std::string(16, '\x80');
}

struct GraphicRow
{
    const char* pszCase;
    std::function<bool(P&)> draw;
    std::string strBytes;  // empty: refused
};

class CLabelPrinterGraphicsTest : public ::testing::Test
{
protected:
    // Draws on a printer whose buffer already holds a line: the graphic must follow it, and a refusal
    // must leave it alone.
    void Check(const std::vector<GraphicRow>& rows)
    {
        for (const GraphicRow& row : rows) {
            SCOPED_TRACE(row.pszCase);
            CLabelPrinter printer;
            ASSERT_TRUE(printer.Settings().setSpeed(1));
            EXPECT_EQ(!row.strBytes.empty(), row.draw(printer));
            EXPECT_EQ("SS1\r\n" + row.strBytes, BufferText(printer));
        }
    }

    // The graphic a text operation appends, read back.
    static Graphic Drawn(const std::function<bool(P&)>& draw)
    {
        CLabelPrinter printer;
        EXPECT_TRUE(draw(printer));
        return ReadGraphic(Bytes(printer.GetCommandBuffer()));
    }

    TempFolder m_folder;
    // The pictures' folder, and /dev for a device node that must not block.
    const CFileFolders m_folders{{m_folder.Path().c_str(), "/dev"}};
};

TEST_F(CLabelPrinterGraphicsTest, PicturesBecomeOneGraphicCommand)
{
    // 9 x 2 pictures, the top row black: rows FF 80 and 00 00, or compressed FF 01 80 00 02.
    const std::string strPng = m_folder.Write("logo.png", samples::Decode(samples::kRgb9Png));
    const std::string strBmp = m_folder.Write("logo.bmp", samples::Decode(samples::kRgb9Bmp));
    const std::string strGrey = m_folder.Write("grey.pgm", GreyPgm());
    const std::string strNotAPicture = m_folder.Write("notes.png", "no picture here");
    const std::string strRows = "\xFF\x80" + std::string(2, '\0');
    const std::string strCompressed = std::string("\xFF\x01\x80\x00\x02", 5);
    const std::vector<GraphicRow> rows = {
        {"file at its own width",
         [&](P& p) {
             return p.Graphics().drawBitmapFile(m_folders, strPng.c_str(), 1, 2, CLabelImage::kOwnWidth, true,
                                                false);
         },
         GraphicHeader(false, 1, 2, 2, 2) + strRows},
        {"file compressed",
         [&](P& p) { return p.Graphics().drawBitmapFile(m_folders, strPng.c_str(), 1, 2, 9, false, true); },
         GraphicHeader(true, 1, 2, 2, 2) + strCompressed},
        {"file doubled in width",
         [&](P& p) {
             return p.Graphics().drawBitmapFile(m_folders, strBmp.c_str(), 300, 4, 18, false, true);
         },
         GraphicHeader(true, 300, 4, 3, 4) + std::string("\xFF\x02\xC0\xFF\x02\xC0\x00\x06", 8)},
        {"grey file reduced plainly",
         [&](P& p) {
             return p.Graphics().drawBitmapFile(m_folders, strGrey.c_str(), 0, 0, CLabelImage::kOwnWidth,
                                                false, false);
         },
         GraphicHeader(false, 0, 0, 1, 2) + std::string(2, '\0')},
        {"file that holds no picture",
         [&](P& p) {
             return p.Graphics().drawBitmapFile(m_folders, strNotAPicture.c_str(), 0, 0, 9, false, false);
         },
         ""},
        {"file at a width that leaves no row",
         [&](P& p) { return p.Graphics().drawBitmapFile(m_folders, strPng.c_str(), 0, 0, 3, false, false); },
         ""},
        {"base64, always compressed",
         [](P& p) { return p.Graphics().drawBitmap(samples::kRgb9Png, 7, 8, CLabelImage::kOwnWidth, true); },
         GraphicHeader(true, 7, 8, 2, 2) + strCompressed},
        {"base64 empty", [](P& p) { return p.Graphics().drawBitmap("", 7, 8, 9, true); }, ""},
        {"base64 of no picture", [](P& p) { return p.Graphics().drawBitmap("aGVsbG8=", 7, 8, 9, true); }, ""},
    };
    Check(rows);

    // Dithering is asked for: the grey picture keeps dots of ink.
    const Graphic dithered = Drawn([&](P& p) {
        return p.Graphics().drawBitmapFile(m_folders, strGrey.c_str(), 0, 0, CLabelImage::kOwnWidth, true,
                                           false);
    });
    EXPECT_EQ(1, dithered.nBytesPerRow);
    EXPECT_EQ(2, dithered.nRows);
    EXPECT_GT(CountSetBits(dithered.body), 0);
}

TEST_F(CLabelPrinterGraphicsTest, TextsBecomeOneGraphicCommand)
{
    auto text = [](int nRotation, bool bCompressed, int nMethod) {
        return [=](P& p) {
            return p.Graphics().drawTrueTypeFont("Hi", 5, 6, kFace, 20, nRotation, false, true, false,
                                                 bCompressed, nMethod);
        };
    };
    const Graphic upright = Drawn(text(0, false, kTextMethodMeasured));
    EXPECT_FALSE(upright.bCompressed);
    EXPECT_EQ(5, upright.x);
    EXPECT_EQ(6, upright.y);
    ASSERT_GT(upright.nRows, 0);
    EXPECT_EQ(static_cast<std::size_t>(upright.nBytesPerRow * upright.nRows), upright.body.size());
    EXPECT_GT(CountSetBits(upright.body), 0);

    // A quarter turn swaps the sides: the turned picture is as many rows high as the upright one is wide.
    const Graphic turned = Drawn(text(1, false, kTextMethodMeasured));
    EXPECT_EQ((upright.nRows + 7) / 8, turned.nBytesPerRow);
    EXPECT_GT(turned.nRows, (upright.nBytesPerRow - 1) * 8);
    EXPECT_LE(turned.nRows, upright.nBytesPerRow * 8);
    EXPECT_EQ(CountSetBits(upright.body), CountSetBits(turned.body));

    EXPECT_TRUE(Drawn(text(0, true, kTextMethodMeasured)).bCompressed);
    // The plain method keeps the font's extent and 16 rows more than the ink needs.
    EXPECT_GE(Drawn(text(0, false, kTextMethodPlain)).nRows, upright.nRows + 16);

    const std::vector<GraphicRow> refused = {
        {"rotation 4", text(4, false, kTextMethodMeasured), ""},
        {"rotation -1", text(-1, false, kTextMethodMeasured), ""},
        {"empty text",
         [](P& p) {
             return p.Graphics().drawTrueTypeFont("", 5, 6, kFace, 20, 0, false, true, false, false, 0);
         },
         ""},
        {"size 0",
         [](P& p) {
             return p.Graphics().drawTrueTypeFont("Hi", 5, 6, kFace, 0, 0, false, true, false, false, 0);
         },
         ""},
    };
    Check(refused);
}

// PrintTrueFont measures and PrintTrueFontLib draws plainly, both with the rotation clamped to 0-3.
TEST_F(CLabelPrinterGraphicsTest, TrueFontCallsClampTheRotationAndChooseTheMethod)
{
    struct Row
    {
        const char* pszCase;
        std::function<bool(P&)> call;
        int nRotation;  // what the drawing gets
        int nMethod;
        bool bCompressed;
    };
    const Row rows[] = {
        {"measured, 9",
         [](P& p) { return p.Graphics().PrintTrueFont("Ab", 1, 2, kFace, 20, 9, true, false, true, true); },
         3, kTextMethodMeasured, true},
        {"measured, -4",
         [](P& p) { return p.Graphics().PrintTrueFont("Ab", 1, 2, kFace, 20, -4, true, false, true, true); },
         0, kTextMethodMeasured, true},
        {"plain, 9",
         [](P& p) {
             return p.Graphics().PrintTrueFontLib("Ab", 1, 2, kFace, 20, 9, true, false, true, false);
         },
         3, kTextMethodPlain, false},
        {"plain, -4",
         [](P& p) {
             return p.Graphics().PrintTrueFontLib("Ab", 1, 2, kFace, 20, -4, true, false, true, false);
         },
         0, kTextMethodPlain, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        CLabelPrinter called;
        CLabelPrinter expected;
        ASSERT_TRUE(row.call(called));
        ASSERT_TRUE(expected.Graphics().drawTrueTypeFont("Ab", 1, 2, kFace, 20, row.nRotation, true, false,
                                                         true, row.bCompressed, row.nMethod));
        EXPECT_EQ(Text(Bytes(expected.GetCommandBuffer())), Text(Bytes(called.GetCommandBuffer())));
    }
}

TEST_F(CLabelPrinterGraphicsTest, PathsThatAreNoRegularFileFailAtOnce)
{
    const std::string strFifo = m_folder.Path() + "/fifo";
    ASSERT_EQ(0, ::mkfifo(strFifo.c_str(), 0600));
    const std::string strLarge = m_folder.Path() + "/large";
    const int fd = ::open(strLarge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, CLabelConnection::kMaxFileBytes + 1));
    ::close(fd);
    const std::string strUnreadable = m_folder.Write("secret", samples::Decode(samples::kRgb9Png));
    ::chmod(strUnreadable.c_str(), 0);
    const bool bRoot = ::geteuid() == 0;  // root reads the file all the same

    TraceCapture trace(kMainTraceKey);
    for (const std::string& strPath : {m_folder.Path(), strFifo, std::string("/dev/zero"),
                                       m_folder.Path() + "/missing", strLarge, strUnreadable}) {
        if (bRoot && strPath == strUnreadable) continue;
        SCOPED_TRACE(strPath);
        CLabelPrinter printer;
        EXPECT_FALSE(printer.Graphics().drawBitmapFile(m_folders, strPath.c_str(), 1, 2, 3, false, false));
        EXPECT_FALSE(printer.Connection().PrintBinaryFile(m_folders, strPath.c_str()));
        EXPECT_EQ("", BufferText(printer));
    }
    // Refused by the driver's check: the picture loader never saw them.
    EXPECT_EQ(0, trace.Count("CZPNImage::Load"));
    EXPECT_GE(trace.Count("CLabelPrinter::ReadJobFile"), 10);
    EXPECT_EQ(6, trace.Count("not a regular file"));
}

}  // namespace
