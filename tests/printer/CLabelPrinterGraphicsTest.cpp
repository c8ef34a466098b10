// The graphic operations around the image rendering: their checks, the values they hand over, and the
// refusal of paths that are not regular files before anything is rendered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "CLabelPrinter.h"
#include "ILabelGraphics.h"
#include "LabelLineCase.h"
#include "TempFolder.h"
#include "TraceCapture.h"

namespace {

using P = CLabelPrinter;

// Records what it was asked and answers with a marker naming the call.
class CRecordingGraphics : public ILabelGraphics
{
public:
    bool DrawFile(const XStringA& strPath, int nX, int nY, int nWidth, int nDitherMode, bool bCompressed,
                  CZPNQueue& out) override
    {
        return Answer(Format("file %s %d,%d w%d d%d c%d", strPath.GetBuffer(), nX, nY, nWidth, nDitherMode,
                             bCompressed ? 1 : 0),
                      out);
    }
    bool DrawBase64(const XStringA& strBase64, int nX, int nY, int nWidth, int nDitherMode,
                    CZPNQueue& out) override
    {
        return Answer(Format("b64 %s %d,%d w%d d%d", strBase64.GetBuffer(), nX, nY, nWidth, nDitherMode),
                      out);
    }
    bool DrawText(const XStringA& strText, int nX, int nY, const XStringA& strFaceName, int nSize,
                  int nRotation, bool bItalic, bool bBold, bool bUnderline, bool bCompressed, int nMethod,
                  CZPNQueue& out) override
    {
        return Answer(Format("text %s %d,%d %s %d r%d i%d b%d u%d c%d m%d", strText.GetBuffer(), nX, nY,
                             strFaceName.GetBuffer(), nSize, nRotation, bItalic ? 1 : 0, bBold ? 1 : 0,
                             bUnderline ? 1 : 0, bCompressed ? 1 : 0, nMethod),
                      out);
    }

    bool m_bSucceed = true;
    int m_nCalls = 0;

private:
    template <class... Args>
    static std::string Format(const char* pszFormat, Args... args)
    {
        char text[512];
        std::snprintf(text, sizeof(text), pszFormat, args...);
        return text;
    }
    bool Answer(const std::string& strMarker, CZPNQueue& out)
    {
        ++m_nCalls;
        if (!m_bSucceed) return false;
        out.AppendString(strMarker.c_str());
        return true;
    }
};

class CLabelPrinterGraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override { ILabelGraphics::Install(&m_graphics); }
    void TearDown() override { ILabelGraphics::Install(nullptr); }

    std::string MakeFile(const char* pszName, const std::string& strBytes)
    {
        return m_folder.Write(pszName, strBytes);
    }

    CRecordingGraphics m_graphics;
    TempFolder m_folder;
};

TEST_F(CLabelPrinterGraphicsTest, HandsItsValuesToTheRendering)
{
    const std::string strPath = MakeFile("logo.png", "picture");
    const std::string strFileLine = "file " + strPath + " 1,2 w-11 d0 c1";
    const std::string strPlainLine = "file " + strPath + " 1,2 w300 d-1 c0";
    const LabelLineCase cases[] = {
        {"file dithered",
         [&](P& p) {
             return p.drawBitmapFile(strPath.c_str(), 1, 2, ILabelGraphics::kKeepOwnWidth, true, true);
         },
         strFileLine.c_str()},
        {"file plain", [&](P& p) { return p.drawBitmapFile(strPath.c_str(), 1, 2, 300, false, false); },
         strPlainLine.c_str()},
        {"base64", [](P& p) { return p.drawBitmap("QUJD", 3, 4, 80, true); }, "b64 QUJD 3,4 w80 d0"},
        {"base64 empty", [](P& p) { return p.drawBitmap("", 3, 4, 80, true); }, nullptr},
        {"truetype",
         [](P& p) { return p.drawTrueTypeFont("Hi", 5, 6, "Sans", 12, 3, true, false, true, false, 1); },
         "text Hi 5,6 Sans 12 r3 i1 b0 u1 c0 m1"},
        {"truetype rotation 4",
         [](P& p) { return p.drawTrueTypeFont("Hi", 5, 6, "Sans", 12, 4, false, false, false, false, 0); },
         nullptr},
        {"truetype rotation -1",
         [](P& p) { return p.drawTrueTypeFont("Hi", 5, 6, "Sans", 12, -1, false, false, false, false, 0); },
         nullptr},
        {"print true font clamps",
         [](P& p) { return p.PrintTrueFont("Hi", 5, 6, "Sans", 50, 9, false, true, false, true); },
         "text Hi 5,6 Sans 50 r3 i0 b1 u0 c1 m0"},
        {"print true font lib clamps",
         [](P& p) { return p.PrintTrueFontLib("Hi", 5, 6, "Sans", 50, -4, false, true, false, false); },
         "text Hi 5,6 Sans 50 r0 i0 b1 u0 c0 m1"},
    };
    CheckLines(cases);
}

TEST_F(CLabelPrinterGraphicsTest, AFailedRenderingAppendsNothing)
{
    const std::string strPath = MakeFile("logo.png", "picture");
    m_graphics.m_bSucceed = false;
    CLabelPrinter printer;
    ASSERT_TRUE(printer.setSpeed(1));
    EXPECT_FALSE(printer.drawBitmapFile(strPath.c_str(), 1, 2, 3, false, false));
    EXPECT_FALSE(printer.drawBitmap("QUJD", 1, 2, 3, false));
    EXPECT_FALSE(printer.drawTrueTypeFont("x", 1, 2, "Sans", 9, 0, false, false, false, false, 0));
    EXPECT_EQ("SS1\r\n", BufferText(printer));

    // Without a rendering installed every graphic fails.
    ILabelGraphics::Install(nullptr);
    EXPECT_FALSE(printer.drawBitmapFile(strPath.c_str(), 1, 2, 3, false, false));
    EXPECT_FALSE(printer.drawTrueTypeFont("x", 1, 2, "Sans", 9, 0, false, false, false, false, 0));
    EXPECT_EQ(3, m_graphics.m_nCalls);
}

TEST_F(CLabelPrinterGraphicsTest, PathsThatAreNoRegularFileFailAtOnce)
{
    const std::string strFifo = m_folder.Path() + "/fifo";
    ASSERT_EQ(0, ::mkfifo(strFifo.c_str(), 0600));
    const std::string strLarge = m_folder.Path() + "/large";
    const int fd = ::open(strLarge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ::ftruncate(fd, CLabelPrinter::kMaxFileBytes + 1));
    ::close(fd);
    const std::string strUnreadable = MakeFile("secret", "x");
    ::chmod(strUnreadable.c_str(), 0);
    const bool bRoot = ::geteuid() == 0;  // root reads the file all the same

    TraceCapture trace(kMainTraceKey);
    for (const std::string& strPath : {m_folder.Path(), strFifo, std::string("/dev/zero"),
                                       m_folder.Path() + "/missing", strLarge, strUnreadable}) {
        if (bRoot && strPath == strUnreadable) continue;
        SCOPED_TRACE(strPath);
        CLabelPrinter printer;
        EXPECT_FALSE(printer.drawBitmapFile(strPath.c_str(), 1, 2, 3, false, false));
        EXPECT_FALSE(printer.PrintBinaryFile(strPath.c_str()));
        EXPECT_EQ("", BufferText(printer));
    }
    EXPECT_EQ(0, m_graphics.m_nCalls);
    EXPECT_GE(trace.Count("CLabelPrinter::drawBitmapFile"), 5);
    EXPECT_GE(trace.Count("CLabelPrinter::PrintBinaryFile"), 5);
    EXPECT_EQ(6, trace.Count("not a regular file"));
}

}  // namespace
