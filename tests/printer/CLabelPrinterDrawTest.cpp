// The lines of the setting, text, barcode, symbol, block and RFID operations: one table per group,
// each row an operation with its arguments and the exact bytes appended, or its refusal.
#include <gtest/gtest.h>

#include <string>

#include "CLabelPrinter.h"
#include "LabelLineCase.h"
#include "TraceCapture.h"

namespace {

using P = CLabelPrinter;

TEST(CLabelPrinterDrawTest, Settings)
{
    const LabelLineCase cases[] = {
        {"speed 30", [](P& p) { return p.Settings().setSpeed(30); }, "SS30\r\n"},
        {"speed 0", [](P& p) { return p.Settings().setSpeed(0); }, "SS0\r\n"},
        {"speed 31", [](P& p) { return p.Settings().setSpeed(31); }, nullptr},
        {"speed -1", [](P& p) { return p.Settings().setSpeed(-1); }, nullptr},
        {"density 20", [](P& p) { return p.Settings().setDensity(20); }, "SD20\r\n"},
        {"density 21", [](P& p) { return p.Settings().setDensity(21); }, nullptr},
        {"density -1", [](P& p) { return p.Settings().setDensity(-1); }, nullptr},
        {"width without a model", [](P& p) { return p.Settings().setWidth(100); }, nullptr},
        {"length", [](P& p) { return p.Settings().setLength(320000, 24, "G", 5); }, "SL320000,24,G,5\r\n"},
        {"length negatives", [](P& p) { return p.Settings().setLength(1, -3, "B", -7); }, "SL1,0,B,0\r\n"},
        {"length 0", [](P& p) { return p.Settings().setLength(0, 0, "C", 0); }, nullptr},
        {"length too long", [](P& p) { return p.Settings().setLength(320001, 0, "C", 0); }, nullptr},
        {"length media g", [](P& p) { return p.Settings().setLength(100, 0, "g", 0); }, nullptr},
        {"length media GC", [](P& p) { return p.Settings().setLength(100, 0, "GC", 0); }, nullptr},
        {"margin", [](P& p) { return p.Settings().setMargin(-5, 7); }, "SM0,7\r\n"},
        {"back feed clamps", [](P& p) { return p.Settings().setBackFeedOption(5, -2); }, "SF1,0\r\n"},
        {"back feed low", [](P& p) { return p.Settings().setBackFeedOption(-5, 9); }, "SF0,9\r\n"},
        {"orientation B", [](P& p) { return p.Settings().setOrientation("B"); }, "SOB\r\n"},
        {"orientation t", [](P& p) { return p.Settings().setOrientation("t"); }, nullptr},
        {"printing type d", [](P& p) { return p.Settings().setPrintingType("d"); }, "STd\r\n"},
        {"printing type T", [](P& p) { return p.Settings().setPrintingType("T"); }, nullptr},
        {"offset -100", [](P& p) { return p.Settings().setOffset(-100); }, "SL-100\r\n"},
        {"offset 101", [](P& p) { return p.Settings().setOffset(101); }, nullptr},
        {"tear-off 100", [](P& p) { return p.Settings().setTearoffPosition(100); }, "TA100\r\n"},
        {"tear-off -101", [](P& p) { return p.Settings().setTearoffPosition(-101); }, nullptr},
        {"cutter on", [](P& p) { return p.Settings().setAutoCutter(1, 3); }, "CUTy,3\r\n"},
        {"cutter 2 is off", [](P& p) { return p.Settings().setAutoCutter(2, -1); }, "CUTn,-1\r\n"},
        {"character set", [](P& p) { return p.Settings().setCharacterset(1, 3); }, "CS1,3\r\n"},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, SettingBlocks)
{
    const LabelLineCase cases[] = {
        {"config speed 31", [](P& p) { return p.Settings().SetConfigOfPrinter(31, 10, 0, 0, 0, 0); },
         "SS30\r\nSD10\r\nSF0\r\nCUTn\r\nSOT\r\n"},
        {"config density -5", [](P& p) { return p.Settings().SetConfigOfPrinter(-1, -5, 1, 0, 0, 7); },
         "SS0\r\nSD1\r\nSF1\r\nCUTn\r\nSOB\r\n"},
        {"config density 0", [](P& p) { return p.Settings().SetConfigOfPrinter(5, 0, 2, 0, 0, 0); },
         "SS5\r\nSD0\r\nSF0\r\nCUTn\r\nSOT\r\n"},
        {"config density 25", [](P& p) { return p.Settings().SetConfigOfPrinter(5, 25, 0, 0, 0, 0); },
         "SS5\r\nSD20\r\nSF0\r\nCUTn\r\nSOT\r\n"},
        {"config cut, interval 0", [](P& p) { return p.Settings().SetConfigOfPrinter(5, 5, 0, 1, 0, 0); },
         "SS5\r\nSD5\r\nSF0\r\nCUTy\r\nSOT\r\n"},
        {"config no cut, interval 3", [](P& p) { return p.Settings().SetConfigOfPrinter(5, 5, 0, 0, 3, 0); },
         "SS5\r\nSD5\r\nSF0\r\nCUTn\r\nSOT\r\n"},
        {"config cut every 3", [](P& p) { return p.Settings().SetConfigOfPrinter(5, 5, 1, 1, 3, 1); },
         "SS5\r\nSD5\r\nSF1\r\nCUTy,3\r\nSOB\r\n"},
        {"config II cut every 2", [](P& p) { return p.Settings().SetConfigOfPrinterII(40, 25, 1, 1, 2); },
         "SS30\r\nSD20\r\nSOB\r\n"},
        {"config II cut, interval 0", [](P& p) { return p.Settings().SetConfigOfPrinterII(3, -2, 0, 1, 0); },
         "SS3\r\nSD1\r\nCUTy\r\nSOT\r\n"},
        {"config II no cut", [](P& p) { return p.Settings().SetConfigOfPrinterII(3, 4, 0, 0, 2); },
         "SS3\r\nSD4\r\nCUTn\r\nSOT\r\n"},
        {"paper continuous", [](P& p) { return p.Settings().SetPaper(1, 2, 800, 600, 1, 5, 24); },
         "SM1,2\r\nSL600,24,C,5\r\nSW800\r\n"},
        {"paper black mark", [](P& p) { return p.Settings().SetPaper(0, 0, 8, 6, 2, 0, 0); },
         "SM0,0\r\nSL6,0,B,0\r\nSW8\r\n"},
        {"paper other media", [](P& p) { return p.Settings().SetPaper(-1, -2, 8, 6, 9, -3, -4); },
         "SM-1,-2\r\nSL6,-4,G,-3\r\nSW8\r\n"},
        {"paper II", [](P& p) { return p.Settings().SetPaperII(1, 2, 3, 4, 5); },
         "SM1,2\r\nSW3\r\nKA5,4\r\n"},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, Texts)
{
    const LabelLineCase cases[] = {
        {"device font 5",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("Hi", 10, 20, "5", 1, 9, 3, true, true, 2); },
         "T10,20,5,1,9,0,3,R,B,R,'Hi'\r\n"},
        {"device font b",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("Hi", 1, 2, "b", 2, 2, 0, false, false, 0); },
         "T1,2,b,2,2,0,0,N,N,F,'Hi'\r\n"},
        {"device font K",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("Hi", 1, 2, "K", 2, 2, 0, false, false, 1); },
         "T1,2,K,2,2,0,0,N,N,L,'Hi'\r\n"},
        {"device font 9x",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "9x", 1, 1, 0, false, false, 0); },
         "T1,2,9x,1,1,0,0,N,N,F,'x'\r\n"},
        {"quote kept",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("it's", 0, 0, "3", 1, 1, 0, true, false, 1); },
         "T0,0,3,1,1,0,0,R,N,L,'it's'\r\n"},
        {"device font k",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "k", 1, 1, 0, false, false, 0); },
         nullptr},
        {"device font empty",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "", 1, 1, 0, false, false, 0); },
         nullptr},
        {"multiple 0",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "1", 0, 1, 0, false, false, 0); },
         nullptr},
        {"multiple 10",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "1", 1, 10, 0, false, false, 0); },
         nullptr},
        {"rotation 4",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "1", 1, 1, 4, false, false, 0); },
         nullptr},
        {"letter select 3",
         [](P& p) { return p.TextAndSymbols().drawDeviceFont("x", 1, 2, "1", 1, 1, 0, false, false, 3); },
         nullptr},
        {"font number 97",
         [](P& p) { return p.TextAndSymbols().drawDeviceFontByNumber(5, 6, 97, 1, 1, 0, true, "a"); },
         "T5,6,a,1,1,0,0,N,B,F,'a'\r\n"},
        {"font number 4",
         [](P& p) { return p.TextAndSymbols().drawDeviceFontByNumber(5, 6, 4, 2, 3, 1, false, "Font4"); },
         "T5,6,4,2,3,0,1,N,N,F,'Font4'\r\n"},
        {"font number 10",
         [](P& p) { return p.TextAndSymbols().drawDeviceFontByNumber(5, 6, 10, 1, 1, 0, false, "x"); },
         nullptr},
        {"font number -1",
         [](P& p) { return p.TextAndSymbols().drawDeviceFontByNumber(5, 6, -1, 1, 1, 0, false, "x"); },
         nullptr},
        {"vector font",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFont("Hi", 1, 2, "U", 30, 40, "0", true, false, true, 3, "C",
                                                      7);
         },
         "V1,2,U,30,40,0,B,N,I,3,C,7,'Hi'\r\n"},
        {"vector font b",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFont("Hi", 1, 2, "b", 3, 4, "x", false, true, false, 0, "L",
                                                      0);
         },
         "V1,2,b,3,4,x,N,R,N,0,L,0,'Hi'\r\n"},
        {"vector font c",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFont("Hi", 1, 2, "c", 3, 4, "0", false, false, false, 0, "L",
                                                      0);
         },
         nullptr},
        {"vector letter l",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFont("Hi", 1, 2, "U", 3, 4, "0", false, false, false, 0, "l",
                                                      0);
         },
         nullptr},
        {"vector rotation -1",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFont("Hi", 1, 2, "U", 3, 4, "0", false, false, false, -1,
                                                      "L", 0);
         },
         nullptr},
        {"vector letter 1",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFontByNumber("Hi", 1, 2, "K", 3, 4, "0", false, false, false,
                                                              0, 1, 1);
         },
         "V1,2,K,3,4,0,N,N,N,0,R,1,'Hi'\r\n"},
        {"vector letter 3",
         [](P& p) {
             return p.TextAndSymbols().drawVectorFontByNumber("Hi", 1, 2, "K", 3, 4, "0", false, false, false,
                                                              0, 3, 1);
         },
         nullptr},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, TextLinesAreTraced)
{
    TraceCapture trace(kMainTraceKey);
    CLabelPrinter printer;
    ASSERT_TRUE(printer.TextAndSymbols().drawDeviceFontByNumber(1, 2, 3, 1, 1, 0, false, "abc"));
    ASSERT_TRUE(
        printer.TextAndSymbols().drawVectorFont("xyz", 1, 2, "U", 3, 4, "0", false, false, false, 0, "L", 0));
    EXPECT_EQ(1, trace.Count("CLabelPrinter::drawDeviceFont"));
    EXPECT_EQ(1, trace.Count("T1,2,3,1,1,0,0,N,N,F,'abc'"));
    EXPECT_EQ(1, trace.Count("CLabelPrinter::drawVectorFont"));
}

TEST(CLabelPrinterDrawTest, OneDimensionalBarcodes)
{
    const std::string strLimit(1024, '7');
    const std::string strOver(1025, '7');
    const std::string strLimitLine = "B11,2,16,4,5,6,3,8,'" + strLimit + "'\r\n";
    const LabelLineCase cases[] = {
        {"barcode", [](P& p) { return p.TextAndSymbols().draw1DBarcode("123", 1, 2, 0, 4, 5, 6, 0, 0); },
         "B11,2,0,4,5,6,0,0,'123'\r\n"},
        {"barcode 1024",
         [&](P& p) { return p.TextAndSymbols().draw1DBarcode(strLimit.c_str(), 1, 2, 16, 4, 5, 6, 3, 8); },
         strLimitLine.c_str()},
        {"barcode 1025",
         [&](P& p) { return p.TextAndSymbols().draw1DBarcode(strOver.c_str(), 1, 2, 0, 4, 5, 6, 0, 0); },
         nullptr},
        {"type 17", [](P& p) { return p.TextAndSymbols().draw1DBarcode("1", 1, 2, 17, 4, 5, 6, 0, 0); },
         nullptr},
        {"type -1", [](P& p) { return p.TextAndSymbols().draw1DBarcode("1", 1, 2, -1, 4, 5, 6, 0, 0); },
         nullptr},
        {"rotation 4", [](P& p) { return p.TextAndSymbols().draw1DBarcode("1", 1, 2, 0, 4, 5, 6, 4, 0); },
         nullptr},
        {"value8 9", [](P& p) { return p.TextAndSymbols().draw1DBarcode("1", 1, 2, 0, 4, 5, 6, 0, 9); },
         nullptr},
        {"clamped",
         [](P& p) { return p.TextAndSymbols().draw1DBarcodeClamped("1", 1, 2, 3, 4, 5, 6, 9, -4); },
         "B11,2,3,4,5,6,3,0,'1'\r\n"},
        {"clamped low",
         [](P& p) { return p.TextAndSymbols().draw1DBarcodeClamped("1", 1, 2, 3, 4, 5, 6, -2, 12); },
         "B11,2,3,4,5,6,0,8,'1'\r\n"},
        {"clamped type 17",
         [](P& p) { return p.TextAndSymbols().draw1DBarcodeClamped("1", 1, 2, 17, 4, 5, 6, 0, 0); }, nullptr},
        {"clamped type -1",
         [](P& p) { return p.TextAndSymbols().draw1DBarcodeClamped("1", 1, 2, -1, 4, 5, 6, 0, 0); }, nullptr},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, TwoDimensionalSymbols)
{
    const LabelLineCase cases[] = {
        {"pdf417", [](P& p) { return p.TextAndSymbols().drawPDF417("d", 1, 2, 3, 30, 8, 2, 1, 1, 9, 99, 3); },
         "B21,2,P,3,30,8,2,1,1,9,99,3,'d'\r\n"},
        {"pdf417 value7 5",
         [](P& p) { return p.TextAndSymbols().drawPDF417("d", 1, 2, 90, 1, 0, 0, 5, 0, 2, 4, 0); },
         "B21,2,P,90,1,0,0,0,0,2,4,0,'d'\r\n"},
        {"pdf417 rows 2",
         [](P& p) { return p.TextAndSymbols().drawPDF417("d", 1, 2, 2, 1, 0, 0, 0, 0, 2, 4, 0); }, nullptr},
        {"pdf417 value8 2",
         [](P& p) { return p.TextAndSymbols().drawPDF417("d", 1, 2, 3, 1, 0, 0, 0, 2, 2, 4, 0); }, nullptr},
        {"pdf417 value10 100",
         [](P& p) { return p.TextAndSymbols().drawPDF417("d", 1, 2, 3, 1, 0, 0, 0, 0, 2, 100, 0); }, nullptr},
        {"pdf417 defaults",
         [](P& p) { return p.TextAndSymbols().drawPDF417Clamped("d", 1, 2, 91, 0, 9, 3, 1, 7, 1, 3, 4); },
         "B21,2,P,30,5,0,0,1,1,3,10,0,'d'\r\n"},
        {"pdf417 kept",
         [](P& p) { return p.TextAndSymbols().drawPDF417Clamped("d", 1, 2, 4, 2, 1, 1, 0, 0, 5, 50, 2); },
         "B21,2,P,4,2,1,1,0,0,5,50,2,'d'\r\n"},
        {"qr", [](P& p) { return p.TextAndSymbols().drawQRCode("abc", 1, 2, 0, "H", 9, 3); },
         "B21,2,Q,1,H,9,3,'abc'\r\n"},
        {"qr model 1", [](P& p) { return p.TextAndSymbols().drawQRCode("abc", 1, 2, 1, "L", 0, 0); },
         "B21,2,Q,2,L,0,0,'abc'\r\n"},
        {"qr model 2", [](P& p) { return p.TextAndSymbols().drawQRCode("abc", 1, 2, 2, "L", 0, 0); },
         nullptr},
        {"qr level l", [](P& p) { return p.TextAndSymbols().drawQRCode("abc", 1, 2, 0, "l", 0, 0); },
         nullptr},
        {"qr size 10", [](P& p) { return p.TextAndSymbols().drawQRCode("abc", 1, 2, 0, "M", 10, 0); },
         nullptr},
        {"qr text is UTF-8", [](P& p) { return p.TextAndSymbols().drawQRCode("\xE9", 1, 2, 0, "Q", 1, 1); },
         "B21,2,Q,1,Q,1,1,'\xC3\xA9'\r\n"},
        {"print qr", [](P& p) { return p.TextAndSymbols().PrintQRCode(1, 2, 1, 3, 5, 2, "x"); },
         "B21,2,Q,1,Q,5,2,'x'\r\n"},
        {"print qr defaults", [](P& p) { return p.TextAndSymbols().PrintQRCode(1, 2, 7, 9, 0, 4, "x"); },
         "B21,2,Q,2,L,4,0,'x'\r\n"},
        {"print qr level 4", [](P& p) { return p.TextAndSymbols().PrintQRCode(1, 2, 2, 4, -3, -1, "x"); },
         "B21,2,Q,2,H,4,0,'x'\r\n"},
        {"print qr level 2", [](P& p) { return p.TextAndSymbols().PrintQRCode(1, 2, 2, 2, 12, 1, "x"); },
         "B21,2,Q,2,M,12,1,'x'\r\n"},
        {"data matrix", [](P& p) { return p.TextAndSymbols().drawDataMatrix("d", 1, 2, 4, 3); },
         "B21,2,D,4,N,3,'d'\r\n"},
        {"data matrix size 5", [](P& p) { return p.TextAndSymbols().drawDataMatrix("d", 1, 2, 5, 0); },
         nullptr},
        {"data matrix size 0", [](P& p) { return p.TextAndSymbols().drawDataMatrix("d", 1, 2, 0, 0); },
         nullptr},
        {"maxicode", [](P& p) { return p.TextAndSymbols().drawMaxiCode("d", 1, 2, 4); }, "B21,2,M,4,'d'\r\n"},
        {"maxicode mode 5", [](P& p) { return p.TextAndSymbols().drawMaxiCode("d", 1, 2, 5); }, nullptr},
        {"maxicode mode -1", [](P& p) { return p.TextAndSymbols().drawMaxiCode("d", 1, 2, -1); }, nullptr},
        {"aztec",
         [](P& p) { return p.TextAndSymbols().drawAztec("d", 1, 2, 10, true, 300, false, 26, 24, 3); },
         "B21,2,A,10,1,300,0,26,24,3,'d'\r\n"},
        {"aztec value5 301",
         [](P& p) { return p.TextAndSymbols().drawAztec("d", 1, 2, 1, true, 301, false, 1, 0, 0); }, nullptr},
        {"aztec value3 0",
         [](P& p) { return p.TextAndSymbols().drawAztec("d", 1, 2, 0, true, 0, false, 1, 0, 0); }, nullptr},
        {"code49", [](P& p) { return p.TextAndSymbols().drawCode49("d", 1, 2, 3, 4, 5, 3, 7, 3); },
         "B21,2,F,3,4,5,3,7,3,'d'\r\n"},
        {"code49 value7 8", [](P& p) { return p.TextAndSymbols().drawCode49("d", 1, 2, 3, 4, 5, 0, 8, 0); },
         nullptr},
        {"codablock A",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, true, 62, "A", 18); },
         "B21,2,C,3,4,5,1,62,A,18,0,'d'\r\n"},
        {"codablock E",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, false, 2, "E", 2); },
         "B21,2,C,3,4,5,0,2,E,2,0,'d'\r\n"},
        {"codablock F 5",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, false, 2, "F", 5); },
         nullptr},
        {"codablock A 19",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, false, 2, "A", 19); },
         nullptr},
        {"codablock mode B",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, false, 2, "B", 2); },
         nullptr},
        {"codablock value7 63",
         [](P& p) { return p.TextAndSymbols().drawCODABLOCK("d", 1, 2, 3, 4, 5, false, 63, "A", 2); },
         nullptr},
        {"micro pdf", [](P& p) { return p.TextAndSymbols().drawMicroPDF("d", 1, 2, 8, 99, 33, 3); },
         "B21,2,B,8,99,33,3,'d'\r\n"},
        {"micro pdf value3 1", [](P& p) { return p.TextAndSymbols().drawMicroPDF("d", 1, 2, 1, 1, 0, 0); },
         nullptr},
        {"micro pdf value5 34", [](P& p) { return p.TextAndSymbols().drawMicroPDF("d", 1, 2, 2, 1, 34, 0); },
         nullptr},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, SymbolDataLimits)
{
    TraceCapture trace(kMainTraceKey);
    const XStringA strLimit(std::string(4096, 'q').c_str());
    const XStringA strOver(std::string(4097, 'q').c_str());
    CLabelPrinter printer;
    EXPECT_TRUE(printer.TextAndSymbols().drawQRCode(strLimit, 1, 2, 0, "L", 1, 0));
    EXPECT_TRUE(printer.TextAndSymbols().PrintQRCode(1, 2, 2, 1, 1, 0, strLimit));
    EXPECT_TRUE(printer.TextAndSymbols().drawPDF417(strLimit, 1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0));
    EXPECT_TRUE(printer.TextAndSymbols().drawMaxiCode(strLimit, 1, 2, 0));
    const int nLength = printer.GetCommandBuffer().GetLength();
    EXPECT_FALSE(printer.TextAndSymbols().drawQRCode(strOver, 1, 2, 0, "L", 1, 0));
    EXPECT_FALSE(printer.TextAndSymbols().PrintQRCode(1, 2, 2, 1, 1, 0, strOver));
    EXPECT_FALSE(printer.TextAndSymbols().drawPDF417(strOver, 1, 2, 3, 1, 0, 0, 0, 0, 2, 4, 0));
    EXPECT_FALSE(printer.TextAndSymbols().drawMaxiCode(strOver, 1, 2, 0));
    EXPECT_FALSE(printer.TextAndSymbols().draw1DBarcode(strOver, 1, 2, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(nLength, printer.GetCommandBuffer().GetLength());
    EXPECT_EQ(4, trace.Count("THE SIZE OF DATA TO PRINT IS BIGGER THAN 4096."));
    EXPECT_EQ(1, trace.Count("THE SIZE OF DATA TO PRINT IS BIGGER THAN 1024."));
    for (const char* pszName :
         {"CLabelPrinter::drawQRCode", "CLabelPrinter::PrintQRCode", "CLabelPrinter::drawPDF417",
          "CLabelPrinter::drawMaxiCode", "CLabelPrinter::draw1DBarcode"})
        EXPECT_EQ(1, trace.Count(pszName)) << pszName;

    // 4096 bytes of the system code page that grow past 4096 in UTF-8 leave the data field empty.
    CLabelPrinter wide;
    EXPECT_TRUE(wide.TextAndSymbols().drawQRCode(std::string(4096, '\xE9').c_str(), 1, 2, 0, "L", 1, 0));
    EXPECT_EQ("B21,2,Q,1,L,1,0,''\r\n", BufferText(wide));
}

TEST(CLabelPrinterDrawTest, PostalSymbols)
{
    const LabelLineCase cases[] = {
        {"imb", [](P& p) { return p.TextAndSymbols().drawIMB("d", 1, 2, 3, true); }, "B31,2,I,3,1,'d'\r\n"},
        {"imb rotation 4", [](P& p) { return p.TextAndSymbols().drawIMB("d", 1, 2, 4, false); }, nullptr},
        {"msi", [](P& p) { return p.TextAndSymbols().drawMSIBarcode("d", 1, 2, 3, 4, 5, 3, true, 3, 1); },
         "B31,2,M,3,4,5,3,1,3,1,'d'\r\n"},
        {"msi value9 7",
         [](P& p) { return p.TextAndSymbols().drawMSIBarcode("d", 1, 2, 3, 4, 5, 0, false, 0, 7); },
         "B31,2,M,3,4,5,0,0,0,0,'d'\r\n"},
        {"msi value8 4",
         [](P& p) { return p.TextAndSymbols().drawMSIBarcode("d", 1, 2, 3, 4, 5, 0, false, 4, 0); }, nullptr},
        {"plessey",
         [](P& p) { return p.TextAndSymbols().drawPlesseyBarcode("d", 1, 2, 3, 4, 5, true, 3, 2); },
         "B31,2,P,3,4,5,1,3,2,'d'\r\n"},
        {"plessey value8 3",
         [](P& p) { return p.TextAndSymbols().drawPlesseyBarcode("d", 1, 2, 3, 4, 5, true, 0, 3); }, nullptr},
        {"tlc39", [](P& p) { return p.TextAndSymbols().drawTLC39Barcode("d", 1, 2, 3, 4, 5, 255, 10, 3); },
         "B31,2,T,3,4,5,255,10,3,'d'\r\n"},
        {"tlc39 value6 0",
         [](P& p) { return p.TextAndSymbols().drawTLC39Barcode("d", 1, 2, 3, 4, 5, 0, 1, 0); }, nullptr},
        {"tlc39 value7 11",
         [](P& p) { return p.TextAndSymbols().drawTLC39Barcode("d", 1, 2, 3, 4, 5, 1, 11, 0); }, nullptr},
        {"rss", [](P& p) { return p.TextAndSymbols().drawRSSBarcode("d", 1, 2, 11, 10, 2, -6, 22, 3); },
         "B31,2,R,11,10,2,-6,22,3,'d'\r\n"},
        {"rss value5 3", [](P& p) { return p.TextAndSymbols().drawRSSBarcode("d", 1, 2, 0, 1, 3, 0, 0, 0); },
         nullptr},
        {"rss value7 23",
         [](P& p) { return p.TextAndSymbols().drawRSSBarcode("d", 1, 2, 0, 1, 1, 0, 23, 0); }, nullptr},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, BlocksCirclesAndRfid)
{
    const LabelLineCase cases[] = {
        {"block S", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "S", 5); }, "BD1,2,3,4,S,5\r\n"},
        {"block B", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "B", 5); }, "BD1,2,3,4,B,5\r\n"},
        {"block O", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "O", 5); }, "BD1,2,3,4,O\r\n"},
        {"block D", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "D", 5); }, "BD1,2,3,4,D\r\n"},
        {"block X", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "X", 5); }, nullptr},
        {"block s", [](P& p) { return p.Graphics().drawBlock(1, 2, 3, 4, "s", 5); }, nullptr},
        {"block number 1", [](P& p) { return p.Graphics().drawBlockByNumber(1, 2, 3, 4, 1, 5); },
         "BD1,2,3,4,E\r\n"},
        {"block number 4", [](P& p) { return p.Graphics().drawBlockByNumber(1, 2, 3, 4, 4, 5); },
         "BD1,2,3,4,B,5\r\n"},
        {"block number 9", [](P& p) { return p.Graphics().drawBlockByNumber(1, 2, 3, 4, 9, 5); },
         "BD1,2,3,4,O\r\n"},
        {"circle", [](P& p) { return p.Graphics().drawCircle(1, 2, 6, 4); }, "CD1,2,6,4\r\n"},
        {"circle value3 7", [](P& p) { return p.Graphics().drawCircle(1, 2, 7, 1); }, nullptr},
        {"circle value4 0", [](P& p) { return p.Graphics().drawCircle(1, 2, 1, 0); }, nullptr},
        {"circle clamped high", [](P& p) { return p.Graphics().drawCircleClamped(1, 2, 9, 9); },
         "CD1,2,6,4\r\n"},
        {"circle clamped low", [](P& p) { return p.Graphics().drawCircleClamped(1, 2, 0, -3); },
         "CD1,2,1,1\r\n"},
        {"rfid setup", [](P& p) { return p.Settings().RFIDSetup(1, -2, 3, 4); }, ">RFS,1,-2,3,4\r\n"},
        {"rfid calibration", [](P& p) { return p.Settings().RFIDCalibration(); }, ">RFCP\r\n"},
        {"rfid write", [](P& p) { return p.Settings().RFIDWrite("H", 2, 3, "0A"); }, ">RFW,H,2,3,'0A'\r\n"},
        {"rfid write a", [](P& p) { return p.Settings().RFIDWrite("a", 2, 3, "0A"); }, nullptr},
        {"rfid write 3", [](P& p) { return p.Settings().RFIDWriteByNumber(3, 2, 3, "x"); },
         ">RFW,U,2,3,'x'\r\n"},
        {"rfid write 0", [](P& p) { return p.Settings().RFIDWriteByNumber(0, 2, 3, "x"); }, nullptr},
        {"rfid password", [](P& p) { return p.Settings().RFIDPassword("a", "b", "c", "d"); },
         ">RFZ,'a,b,c,d'\r\n"},
        {"rfid lock", [](P& p) { return p.Settings().RFIDLock(); }, ">RFLK\r\n"},
    };
    CheckLines(cases);
}

TEST(CLabelPrinterDrawTest, LinesCollectInCallOrder)
{
    CLabelPrinter printer;
    EXPECT_TRUE(printer.Settings().setSpeed(3));
    EXPECT_FALSE(printer.Settings().setSpeed(99));
    EXPECT_TRUE(printer.Graphics().drawBlock(1, 2, 3, 4, "O", 0));
    EXPECT_EQ("SS3\r\nBD1,2,3,4,O\r\n", BufferText(printer));
}

}  // namespace
