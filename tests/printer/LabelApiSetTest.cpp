// Both API sets against the emulator: each row is one call with its arguments, the bytes that reach the
// printer (written at once, or buffered and sent by the print that follows the row) and the call's code.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ImageSamples.h"
#include "LabelControllerFixture.h"
#include "LabelGraphics.h"
#include "PictureFixture.h"
#include "ResultCode.h"
#include "TempFolder.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

// One line of a table, filled in the order of its fields. The name and arguments go to the API as
// they stand, so a row can also describe a call that must be refused.
struct CallRow
{
    const char* pszCase;
    const char* pszName;
    // The arguments are joined by '|', and an empty string means a call without arguments:
    // ClearBuffer succeeds with "" and fails with "1".
    std::string strArguments;
    // This is a std::string because graphics and hex data contain zero bytes; a literal with a
    // zero inside must be given its length, or it would end there. Empty means that nothing but
    // the print line may reach the printer.
    std::string strBytes;  // what the call sends, written or buffered
    // The tables expect kResultErrorJsonData for an unknown name or a wrong number of arguments,
    // and kResultError for a call that was recognised but whose values were refused or whose
    // picture could not be loaded.
    int nCode;
};

// Both closing calls in Check produce this line: Prints with "1|1" in the old set, printBuffer
// without arguments in the new one.
constexpr const char* kPrint = "P1,1\r\n";
// The rows and the renderings they are compared with must use the same face, or the pixels would
// differ.
constexpr const char* kFace = "DejaVu Sans";

// The 9 x 2 sample picture (black top row) as a compressed graphic at (x, y).
std::string PictureGraphic(int x, int y)
{
    // Nine pixels need two bytes a row, so the picture packs to FF 80 00 00. Run-length encoding
    // turns this into FF 01 (one FF), 80 as it is, and 00 02 (two zeros). The length 5 is needed
    // because of the zero byte inside.
    return GraphicHeader(true, x, y, 2, 2) + std::string("\xFF\x01\x80\x00\x02", 5);
}

// The bytes a drawing appends on a printer of its own: what the call under test must send. Texts depend
// on the font, so rows with rendered texts compare with the driver's own rendering.
std::string DrawnAlone(const std::function<bool(CLabelPrinter&)>& draw)
{
    // This printer is separate from the controller's and is never connected, so the drawing stays
    // in its command buffer and the emulator does not see it.
    CLabelPrinter printer;
    EXPECT_TRUE(draw(printer));
    const CZPNQueue& buffer = printer.GetCommandBuffer();
    // The bytes are copied out with an explicit length, because a graphic may hold zeros and the
    // buffer goes away with the local printer on return.
    return {reinterpret_cast<const char*>(buffer.GetData()), static_cast<std::size_t>(buffer.GetLength())};
}

// Drives one API set through the controller over a single connection, one table row after another.
// Each row ends with its own print, which empties the buffer, so a row's bytes cannot turn up in
// the next one. The row checks do not stop the loop: a wrong row is reported under its case name
// and the rest still run.
class LabelApiSetTest : public LabelControllerFixture
{
protected:
    // Runs each row on the connected printer and prints after it, so that the buffered lines of the row
    // (and only they) reach the emulator ahead of the print line.
    template <std::size_t N>
    void Check(const CallRow (&rows)[N], bool bOldSet)
    {
        // A failed row's label is printed all the same, so that its bytes can be seen.
        m_pController->SetPrintAfterFailedCall(true);
        // A failure here leaves only this function, not the calling test, so Check has to remain
        // the last step of a test.
        ASSERT_TRUE(m_pController->Connect());
        for (const CallRow& row : rows) {
            SCOPED_TRACE(row.pszCase);
            // The cut setting can be changed by rows such as SetConfigOfPrinter or setAutoCutter;
            // resetting it keeps the rows independent of their order.
            AutoCutSetting::Reset();
            // Without this the comparison below would also see the label printed for the row
            // before.
            m_emulator.ClearRecorded();
            const char* pszArguments = row.strArguments.c_str();
            // The call comes first and its code is checked at once; its bytes are compared only
            // after the print, since buffered lines reach the emulator no earlier.
            EXPECT_EQ(row.nCode,
                      bOldSet ? CallOld(row.pszName, pszArguments) : CallNew(row.pszName, pszArguments));
            // The print has to succeed even after a row that was meant to fail, which the setting
            // made at the top of this function permits. It also flushes whatever the row left in
            // the buffer.
            EXPECT_EQ(kResultSuccess, bOldSet ? CallOld("Prints", "1|1") : CallNew("printBuffer", ""));
            // The comparison covers everything received for the row: ClearBuffer must give
            // "CB\r\nP1,1\r\n", and a refused call the print line alone.
            ExpectPrinted(row.strBytes + kPrint);
        }
        m_pController->Disconnect();
    }
};

// The old set is lenient about values and strict about form. Names are matched with case and the
// number of arguments must fit, with exceptions such as RFIDCalibration, but many values that are
// out of range or not numbers are replaced and the call still succeeds. The text to print usually
// comes last.
TEST_F(LabelApiSetTest, OldSetNamesCountsAndKinds)
{
    // The folder object must outlive Check, because the picture is read from disk only when its
    // row runs.
    TempFolder folder;
    // The sample is 9 x 2. The row that asks for width 18 and height 0 gets it doubled in both
    // directions to 18 x 4: three bytes a row, with 18 set bits as FF FF C0 for the two black
    // rows, then six zero bytes for the two white ones.
    const std::string strPng = folder.Write("logo.png", samples::Decode(samples::kRgb9Png));
    m_pController->SetFileFolders(CFileFolders({folder.Path().c_str()}));
    // Examples of replaced values: an x of "x" is sent as 0, barcode rotation 9 becomes 3, and a
    // circle of 0 and 9 becomes 1 and 4. Data matrix does not clamp to the nearest value: sizes 0,
    // 5 and 9 all become 4, and rotations -1, 4 and 7 become 0. Some values are still refused,
    // such as a 0 as the fourth argument of PrintDeviceFont or RFIDWrite type 4. One call may send
    // several lines with its arguments reordered: SetPaper uses its fourth, 600, in the SL line
    // and its third, 800, in the SW line after it.
    const CallRow rows[] = {
        {"direct data writes its first argument", "DirectPrintData", "~A|5", "~A\r\n", kResultSuccess},
        {"connect does nothing", "Connect", "x|y", "", kResultSuccess},
        {"disconnect does nothing", "Disconnect", "", "", kResultSuccess},
        {"prints", "Prints", "2|1", "P2,1\r\n", kResultSuccess},
        {"prints with one count", "Prints", "2", "", kResultErrorJsonData},
        {"clear buffer", "ClearBuffer", "", "CB\r\n", kResultSuccess},
        {"clear buffer with an argument", "ClearBuffer", "1", "", kResultErrorJsonData},
        {"configuration", "SetConfigOfPrinter", "5|10|1|true|3|1", "SS5\r\nSD10\r\nSF1\r\nCUTy,3\r\nSOB\r\n",
         kResultSuccess},
        {"configuration, cut flag not a flag", "SetConfigOfPrinter", "5|10|1|yes|3|1",
         "SS5\r\nSD10\r\nSF1\r\nCUTn\r\nSOB\r\n", kResultSuccess},
        {"configuration II", "SetConfigOfPrinterII", "3|4|0|0|2", "SS3\r\nSD4\r\nCUTn\r\nSOT\r\n",
         kResultSuccess},
        {"paper", "SetPaper", "1|2|800|600|1|5|24", "SM1,2\r\nSL600,24,C,5\r\nSW800\r\n", kResultSuccess},
        {"paper II", "SetPaperII", "1|2|3|4|5", "SM1,2\r\nSW3\r\nKA5,4\r\n", kResultSuccess},
        {"direct text without line end", "PrintDirect", "~A|0", "~A", kResultSuccess},
        {"direct text with line end", "PrintDirect", "~A|1", "~A\r\n", kResultSuccess},
        {"device font", "PrintDeviceFont", "10|20|3|1|1|0|1|Hi", "T10,20,3,1,1,0,0,N,B,F,'Hi'\r\n",
         kResultSuccess},
        {"device font, bold not a number", "PrintDeviceFont", "10|20|3|1|1|0|yes|Hi",
         "T10,20,3,1,1,0,0,N,N,F,'Hi'\r\n", kResultSuccess},
        {"device font, x not a number", "PrintDeviceFont", "x|20|3|1|1|0|0|Hi",
         "T0,20,3,1,1,0,0,N,N,F,'Hi'\r\n", kResultSuccess},
        {"device font with seven arguments", "PrintDeviceFont", "10|20|3|1|1|0|1", "", kResultErrorJsonData},
        {"device font in lower case", "printdevicefont", "10|20|3|1|1|0|1|Hi", "", kResultErrorJsonData},
        {"device font refused by the driver", "PrintDeviceFont", "10|20|3|0|1|0|1|Hi", "", kResultError},
        {"name of the other set", "drawDeviceFont", "Hi|10|20|3|1|1|0|0|0|0", "", kResultErrorJsonData},
        {"empty name", "", "", "", kResultErrorJsonData},
        {"vector font", "PrintVectorFont", "5|6|U|20|30|x|1|0|1|2|C|7|Hi",
         "V5,6,U,20,30,x,B,N,I,2,C,7,'Hi'\r\n", kResultSuccess},
        {"barcode clamps rotation and value 8", "Print1DBarcode", "1|2|3|4|5|6|9|9|123",
         "B11,2,3,4,5,6,3,8,'123'\r\n", kResultSuccess},
        {"PDF417 defaults what is out of range", "PrintPDF417", "1|2|100|0|9|5|1|5|1|1|7|D",
         "B21,2,P,30,5,0,0,1,1,3,10,0,'D'\r\n", kResultSuccess},
        {"QR code", "PrintQRCode", "1|2|1|3|5|1|Q", "B21,2,Q,1,Q,5,1,'Q'\r\n", kResultSuccess},
        {"data matrix size 9, rotation 7", "PrintDataMatrix", "1|2|9|0|7|DM", "B21,2,D,4,N,0,'DM'\r\n",
         kResultSuccess},
        {"data matrix size 1, rotation 3", "PrintDataMatrix", "1|2|1|0|3|DM", "B21,2,D,1,N,3,'DM'\r\n",
         kResultSuccess},
        {"data matrix size 0, rotation -1", "PrintDataMatrix", "1|2|0|0|-1|DM", "B21,2,D,4,N,0,'DM'\r\n",
         kResultSuccess},
        {"data matrix size 5, rotation 4", "PrintDataMatrix", "1|2|5|0|4|DM", "B21,2,D,4,N,0,'DM'\r\n",
         kResultSuccess},
        {"maxicode", "PrintMaxiCode", "1|2|3|M", "B21,2,M,3,'M'\r\n", kResultSuccess},
        {"block", "PrintBlock", "1|2|3|4|3|5", "BD1,2,3,4,S,5\r\n", kResultSuccess},
        {"block of an unknown type", "PrintBlock", "1|2|3|4|9|5", "BD1,2,3,4,O\r\n", kResultSuccess},
        {"circle clamps", "PrintCircle", "1|2|0|9", "CD1,2,1,4\r\n", kResultSuccess},
        {"RFID setup", "RFIDSetup", "1|2|3|4", ">RFS,1,2,3,4\r\n", kResultSuccess},
        {"RFID calibration, any count", "RFIDCalibration", "x", ">RFCP\r\n", kResultSuccess},
        {"RFID write", "RFIDWrite", "2|3|4|00FF", ">RFW,H,3,4,'00FF'\r\n", kResultSuccess},
        {"RFID write of an unknown type", "RFIDWrite", "4|3|4|00FF", "", kResultError},
        {"RFID password", "RFIDPassword", "a|b|c|d", ">RFZ,'a,b,c,d'\r\n", kResultSuccess},
        {"RFID lock", "RFIDLock", "", ">RFLK\r\n", kResultSuccess},
        {"image file", "PrintImageLib", "3|4|" + strPng + "|0|1", PictureGraphic(3, 4), kResultSuccess},
        {"image file doubled, uncompressed", "PrintImageLibWithSize", "3|4|18|0|" + strPng + "|0|0",
         GraphicHeader(false, 3, 4, 3, 4) + "\xFF\xFF\xC0\xFF\xFF\xC0" + std::string(6, '\0'),
         kResultSuccess},
        {"image file that does not exist", "PrintImageLib", "0|0|/nonexistent/a.png|5|0", "", kResultError},
        {"sized image with six arguments", "PrintImageLibWithSize", "0|0|100|0|/a.png|5", "",
         kResultErrorJsonData},
        {"TrueType text with nine arguments", "PrintTrueFont", "1|2|Face|20|0|0|0|0|Hi", "",
         kResultErrorJsonData},
        {"TrueType text, rotation clamped", "PrintTrueFont", std::string("1|2|") + kFace + "|20|9|0|1|0|Hi|1",
         DrawnAlone([](CLabelPrinter& p) {
             // The row passes rotation 9 and this rendering uses 3, so equal bytes prove the
             // clamping. PrintTrueFont is expected to draw with the measured method.
             return p.Graphics().drawTrueTypeFont("Hi", 1, 2, kFace, 20, 3, false, true, false, true,
                                                  kTextMethodMeasured);
         }),
         kResultSuccess},
        {"TrueType text drawn plainly", "PrintTrueFontLib", std::string("1|2|") + kFace + "|20|-1|1|0|1|Hi|0",
         DrawnAlone([](CLabelPrinter& p) {
             // Here rotation -1 must come out as 0. The Lib variant is expected to use the plain
             // method, whose picture is 16 rows higher than the measured one, so a mix-up of the
             // two would change the bytes.
             return p.Graphics().drawTrueTypeFont("Hi", 1, 2, kFace, 20, 0, true, false, true, false,
                                                  kTextMethodPlain);
         }),
         kResultSuccess},
    };
    // The flag selects the old set for the rows and for the print call after each of them.
    Check(rows, true);
}

// The new set mostly refuses what the old one repairs: rotation 4, a circle size of 0 or an x that
// is not a number gives kResultError and sends nothing. Names are again matched with case, names
// of the other set are unknown here, and the text to print comes first instead of last.
TEST_F(LabelApiSetTest, NewSetNamesCountsAndKinds)
{
    TempFolder folder;
    // The BMP holds the same picture as the PNG sample but with its bottom row stored first, so
    // matching PictureGraphic also shows that the rows were turned the right way up.
    const std::string strBmp = folder.Write("logo.bmp", samples::Decode(samples::kRgb9Bmp));
    // The folders are set before Check connects and runs the rows, as the bitmap row names a file
    // in this one.
    m_pController->SetFileFolders(CFileFolders({folder.Path().c_str()}));
    // Limits are tested on both sides: character sets 0 to 10 pass while -1 and 11 fail, speed 30
    // passes and 31 fails, width 832 passes and 833 fails. Flags may be 1, 0, true or false, with
    // TRUE accepted too, but "yes" and 2 are refused. A few arguments are still read leniently:
    // the final "z" of drawVectorFont and drawCODABLOCK is sent as 0, and setBackFeedOption
    // without its second argument sends 0 for it. Hex digits may be spaced freely, but an odd
    // number of them is refused. drawBitmap needs the data-URL head; the same Base64 without it
    // fails.
    const CallRow rows[] = {
        {"clear buffer", "clearBuffer", "", "CB\r\n", kResultSuccess},
        {"print buffer with an argument", "printBuffer", "1", "", kResultErrorJsonData},
        {"direct text", "directDrawText", "~T", "~T\r\n", kResultSuccess},
        {"hex with spaces and both cases", "directDrawHex", "1B 40 0d0A", "\x1B\x40\x0D\x0A", kResultSuccess},
        {"hex of every byte value", "directDrawHex", "7C 80 FF 00 41", std::string("|\x80\xFF\0A", 5),
         kResultSuccess},
        {"hex with an odd digit count", "directDrawHex", "1B4", "", kResultError},
        {"hex of spaces only", "directDrawHex", "   ", "", kResultSuccess},
        {"character set", "setCharacterset", "3|1", "CS1,3\r\n", kResultSuccess},
        {"character set 0", "setCharacterset", "0|1", "CS1,0\r\n", kResultSuccess},
        {"character set 10", "setCharacterset", "10|1", "CS1,10\r\n", kResultSuccess},
        {"character set 11", "setCharacterset", "11|1", "", kResultError},
        {"character set -1", "setCharacterset", "-1|1", "", kResultError},
        {"device font", "drawDeviceFont", "Hello|10|20|3|1|1|0|TRUE|false|1",
         "T10,20,3,1,1,0,0,R,N,L,'Hello'\r\n", kResultSuccess},
        {"device font, flag not a flag", "drawDeviceFont", "Hello|10|20|3|1|1|0|yes|false|1", "",
         kResultError},
        {"device font, x not a number", "drawDeviceFont", "Hello|x|20|3|1|1|0|1|0|1", "", kResultError},
        {"TrueType text", "drawTrueTypeFont", std::string("Hi|5|6|") + kFace + "|20|1|false|true|false|true",
         DrawnAlone([](CLabelPrinter& p) {
             // Rotation 1 is valid and goes through unchanged; the next row differs in its
             // rotation of 4 and must send nothing. The measured method is expected here, as for
             // PrintTrueFont in the old set.
             return p.Graphics().drawTrueTypeFont("Hi", 5, 6, kFace, 20, 1, false, true, false, true,
                                                  kTextMethodMeasured);
         }),
         kResultSuccess},
        {"TrueType text, rotation 4", "drawTrueTypeFont", std::string("Hi|5|6|") + kFace + "|20|4|0|1|0|1",
         "", kResultError},
        {"device font in upper case", "DrawDeviceFont", "Hello|10|20|3|1|1|0|1|0|1", "",
         kResultErrorJsonData},
        {"name of the other set", "PrintDeviceFont", "10|20|3|1|1|0|1|Hi", "", kResultErrorJsonData},
        {"direct data is not of this set", "DirectPrintData", "~A|2", "", kResultErrorJsonData},
        {"vector font", "drawVectorFont", "Hi|5|6|U|20|30|1|0|true|2|2|1|z",
         "V5,6,U,20,30,0,B,N,I,2,C,1,'Hi'\r\n", kResultSuccess},
        {"vector font with twelve arguments", "drawVectorFont", "Hi|5|6|U|20|30|1|0|true|2|2|1", "",
         kResultErrorJsonData},
        {"barcode", "draw1DBarcode", "123|1|2|3|4|5|6|3|8", "B11,2,3,4,5,6,3,8,'123'\r\n", kResultSuccess},
        {"barcode rotation 4 is refused", "draw1DBarcode", "123|1|2|3|4|5|6|4|8", "", kResultError},
        {"maxicode", "drawMaxiCode", "M|1|2|3", "B21,2,M,3,'M'\r\n", kResultSuccess},
        {"PDF417", "drawPDF417", "D|1|2|3|4|5|1|true|1|2|4|0", "B21,2,P,3,4,5,1,1,1,2,4,0,'D'\r\n",
         kResultSuccess},
        {"PDF417 value 8 of 2", "drawPDF417", "D|1|2|3|4|5|1|true|2|2|4|0", "", kResultError},
        {"QR code", "drawQRCode", "Q|1|2|0|M|5|1", "B21,2,Q,1,M,5,1,'Q'\r\n", kResultSuccess},
        {"QR code of an unknown level", "drawQRCode", "Q|1|2|0|X|5|1", "", kResultError},
        {"data matrix", "drawDataMatrix", "DM|1|2|4|3", "B21,2,D,4,N,3,'DM'\r\n", kResultSuccess},
        {"data matrix size 5 is refused", "drawDataMatrix", "DM|1|2|5|3", "", kResultError},
        {"aztec", "drawAztec", "Az|1|2|1|true|0|false|1|0|0", "B21,2,A,1,1,0,0,1,0,0,'Az'\r\n",
         kResultSuccess},
        {"code 49", "drawCode49", "C4|1|2|3|4|5|3|7|0", "B21,2,F,3,4,5,3,7,0,'C4'\r\n", kResultSuccess},
        {"codablock", "drawCODABLOCK", "CB|1|2|3|4|5|1|2|A|1|z", "B21,2,C,3,4,5,1,2,A,1,0,'CB'\r\n",
         kResultSuccess},
        {"codablock with ten arguments", "drawCODABLOCK", "CB|1|2|3|4|5|1|2|A|1", "", kResultErrorJsonData},
        {"micro PDF", "drawMicroPDF", "MP|1|2|2|1|0|0", "B21,2,B,2,1,0,0,'MP'\r\n", kResultSuccess},
        {"IMB", "drawIMB", "IM|1|2|0|true", "B31,2,I,0,1,'IM'\r\n", kResultSuccess},
        {"MSI", "drawMSIBarcode", "MS|1|2|3|4|5|0|1|3|1", "B31,2,M,3,4,5,0,1,3,1,'MS'\r\n", kResultSuccess},
        {"Plessey", "drawPlesseyBarcode", "PL|1|2|3|4|5|0|1|2", "B31,2,P,3,4,5,0,1,2,'PL'\r\n",
         kResultSuccess},
        {"TLC39", "drawTLC39Barcode", "TL|1|2|3|4|5|6|7|0", "B31,2,T,3,4,5,6,7,0,'TL'\r\n", kResultSuccess},
        {"RSS", "drawRSSBarcode", "RS|1|2|3|4|1|6|7|0", "B31,2,R,3,4,1,6,7,0,'RS'\r\n", kResultSuccess},
        {"bitmap from a data URL", "drawBitmap",
         std::string("data:image/png;base64,") + samples::kRgb9Png + "|1|2|9|0", PictureGraphic(1, 2),
         kResultSuccess},
        {"bitmap of a picture without a data-URL head", "drawBitmap",
         std::string(samples::kRgb9Png) + "|1|2|9|0", "", kResultError},
        {"bitmap without a data-URL head", "drawBitmap", "iVBORw0KGgo=|1|2|3|true", "", kResultError},
        {"bitmap file, always compressed", "drawBitmapFile", strBmp + "|300|2|9|true", PictureGraphic(300, 2),
         kResultSuccess},
        {"bitmap file that does not exist", "drawBitmapFile", "/nonexistent/a.png|1|2|3|false", "",
         kResultError},
        {"printing type", "setPrintingType", "d", "STd\r\n", kResultSuccess},
        {"margin", "setMargin", "3|4", "SM3,4\r\n", kResultSuccess},
        {"back feed, one argument", "setBackFeedOption", "1", "SF1,0\r\n", kResultSuccess},
        {"back feed, two arguments", "setBackFeedOption", "1|5", "SF1,5\r\n", kResultSuccess},
        {"back feed, three arguments", "setBackFeedOption", "1|5|6", "", kResultErrorJsonData},
        {"back feed, amount not a number", "setBackFeedOption", "1|x", "", kResultError},
        {"length", "setLength", "600|24|G|5", "SL600,24,G,5\r\n", kResultSuccess},
        {"width of the model", "setWidth", "832", "SW832\r\n", kResultSuccess},
        {"width beyond the model", "setWidth", "833", "", kResultError},
        {"speed 30", "setSpeed", "30", "SS30\r\n", kResultSuccess},
        {"speed 31", "setSpeed", "31", "", kResultError},
        {"speed not a number", "setSpeed", "fast", "", kResultError},
        {"density", "setDensity", "20", "SD20\r\n", kResultSuccess},
        {"orientation", "setOrientation", "B", "SOB\r\n", kResultSuccess},
        {"offset", "setOffset", "-100", "SL-100\r\n", kResultSuccess},
        {"tear-off position", "setTearoffPosition", "100", "TA100\r\n", kResultSuccess},
        {"auto cutter", "setAutoCutter", "true|3", "CUTy,3\r\n", kResultSuccess},
        {"auto cutter flag 2", "setAutoCutter", "2|3", "", kResultError},
        {"circle", "drawCircle", "1|2|6|4", "CD1,2,6,4\r\n", kResultSuccess},
        {"circle out of range is refused", "drawCircle", "1|2|0|4", "", kResultError},
        {"block", "drawBlock", "1|2|3|4|B|5", "BD1,2,3,4,B,5\r\n", kResultSuccess},
    };
    // With false, the rows go through CallNew and each is followed by printBuffer.
    Check(rows, false);
}

}  // namespace
