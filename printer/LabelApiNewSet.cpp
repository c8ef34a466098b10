// The second API set: the calls of jobs without an integer "mode". Arguments come data or text first,
// flags read as "0", "1", "true" or "false", and an argument that does not read as its kind fails the
// call before anything is drawn. Where the first set clamps or defaults a value, this set refuses it.
#include <vector>

#include "CLabelApiContext.h"
#include "CLabelApiSet.h"
#include "CLabelPrinter.h"
#include "CZPNTokenizer.h"
#include "HexText.h"
#include "LabelApiArguments.h"
#include "SecureWipe.h"

namespace {

using namespace LabelApiArguments;
using C = CLabelApiContext;
using R = LabelCallOutcome;
// As both count bounds of an entry it switches the count check off, as for checkLabelStatus.
constexpr int kAny = LabelApiCall::kAnyCount;
// Despite its name it bounds argument 0, which the table calls codeTable and refuses outside 0-10.
// Change both places together.
constexpr int kMaxCharacterSet = 10;

// A status error is shown to the user; the call fails without a trace of its own.
R CheckLabelStatus(C& c)
{
    // Done() would turn false into kFailed, which brings the trace with it, so the outcome is
    // chosen by hand.
    return c.CheckStatusShowingErrors() ? R::kDone : R::kFailedQuietly;
}

// Hexadecimal text, spaces allowed, written at once as the bytes it stands for, ahead of the buffered
// lines. Text that is not hex writes nothing and fails quietly; text of spaces only writes no byte.
R DirectDrawHex(C& c)
{
    std::vector<unsigned char> bytes;
    // The table describes hexText with Outside, which checks nothing, so the test has to happen
    // here. The text "1B 40 0D 0A" decodes to the four bytes 1B, 40, 0D and 0A.
    if (!DecodeHexText(c.Text(0), bytes)) {
        c.SetFailure(JobFailure::kArgument, "argument hexText is not whole bytes of hexadecimal digits",
                     "hexText");
        // SetFailure has already recorded the reason and the argument's name, so the quiet outcome
        // still leaves an explanation.
        return R::kFailedQuietly;
    }
    // Write's result is compared as an int, so the size is converted once and used for both the
    // call and the comparison.
    const int nCount = static_cast<int>(bytes.size());
    const int nWritten = c.Connection().Write(bytes.data(), nCount);
    // The result is already held in nWritten, so the bytes are wiped after a failed write as well
    // as a good one, and before the vector gives its memory back.
    SecureWipe(bytes.data(), bytes.size());
    // A partial write counts as a failure, this time with the trace.
    return Done(nWritten == nCount);
}

// The job gives codeTable first, but setCharacterset takes it second. The example [0,1] therefore
// becomes setCharacterset(1, 0), in the order of the CS line.
R SetCharacterset(C& c)
{
    const int nSecond = c.Int(0);
    // Repeats the table's range for codeTable. The characterSet argument has no range in the table
    // and goes through as given.
    if (nSecond < 0 || nSecond > kMaxCharacterSet) return R::kFailedQuietly;
    return Done(c.Settings().setCharacterset(c.Int(1), nSecond));
}

// The image comes as a data URL: the head up to the first comma (after any leading commas) is dropped
// and the rest is the Base64 text. Without a comma nothing is left, and the drawing fails.
R DrawBitmap(C& c)
{
    // For "data:image/png;base64,iVBO" the first token is "data:image/png;base64" and the
    // remainder "iVBO".
    CZPNTokenizer tokens(",", c.Text(0).GetBuffer());
    XStringA head;
    XStringA base64;
    // The remainder is taken after a first token has been read, so a text without one leaves
    // base64 empty, and drawBitmap decides the outcome.
    if (tokens.NextToken(head)) tokens.GetRemainder(base64);
    // The width is argument 3, after the position. The value -11 is passed on unchanged, so
    // drawBitmap has to recognise it.
    return Done(c.Graphics().drawBitmap(base64, c.Int(1), c.Int(2), c.Int(3), c.Flag(4)));
}

// The one call of this table whose count may vary, from 1 to 2.
R SetBackFeedOption(C& c)
{
    // Argument 1 may be absent, so the count is tested before it is read. The job [1] gives
    // setBackFeedOption(1, 0).
    return Done(c.Settings().setBackFeedOption(c.Int(0), c.GetCount() == 2 ? c.Int(1) : 0));
}

// clang-format off
const LabelApiCall kNewCalls[] = {
    {"checkLabelStatus", kAny, kAny, CheckLabelStatus,
     "Asks the printer for its status; an error (\"Paper Empty\", \"Cover Open\", ...) fails the call and is shown on the desktop.",
     "^cu", "[]"},
    {"clearBuffer", 0, 0, [](C& c) { return Done(c.Connection().ClearBuffer()); },
     "Empties the label buffer and tells the printer at once to clear its own.", "CB", "[]"},
    {"printBuffer", 0, 0, [](C& c) { return Done(c.Connection().PrintBuffer(1, c.Function().nCopies)); },
     "Prints the label: sends the buffered lines with the print line, then empties the buffer.", "P1,1", "[]"},
    {"directDrawText", 1, 1, [](C& c) { return Done(c.Connection().DirectDrawText(c.Text(0), true)); },
     "Sends a text to the printer at once, ahead of the buffered lines, ending it with CR LF.", "the text itself",
     R"(["SS3"])", {ArgText("text", "printer commands, sent as they are")}},
    {"directDrawHex", 1, 1, DirectDrawHex,
     "Sends bytes given as hexadecimal text to the printer at once, ahead of the buffered lines.", "the bytes themselves",
     R"(["1B 40 0D 0A"])",
     {ArgText("hexText", "two hexadecimal digits per byte, spaces allowed")
          .Outside("text that is not whole bytes of hexadecimal digits fails the call")}},
    {"setCharacterset", 2, 2, SetCharacterset, "Chooses the printer's character set.", "CS characterSet,codeTable",
     "[0,1]",
     {ArgInt("codeTable", "", "national code table").Refused(0, 10), ArgInt("characterSet", "", "character set")}},
    {"drawDeviceFont", 10, 10, [](C& c) {
         // Indexes follow the argument list further down, so moving an entry there means
         // renumbering here. The font, argument 3, is described but not checked by the table, so
         // drawDeviceFont has to turn a wrong one down. The text comes first in the job but last
         // in the printer's line.
         return Done(c.TextAndSymbols().drawDeviceFont(c.Text(0), c.Int(1), c.Int(2), c.Text(3), c.Int(4), c.Int(5),
                                                       c.Int(6), c.Flag(7), c.Flag(8), c.Int(9))); },
     "Draws a text in one of the printer's own fonts.",
     "T x,y,font,hMultiple,vMultiple,0,rotation,R or N,B or N,F or L or R,'text'",
     R"(["Hello",10,20,"3",1,1,0,false,false,0])",
     {ArgText("text", "the text to draw"), kX, kY,
      ArgText("font", "the font's digit 0-9 or letter a-j, A-Z")
          .Outside("a text that does not begin with 0-9, a-j or A-Z fails the call"),
      ArgInt("hMultiple", "", "horizontal magnification").Refused(1, 9),
      ArgInt("vMultiple", "", "vertical magnification").Refused(1, 9), kRotation,
      ArgFlag("reverse", "white on black"), ArgFlag("bold", "bold letters"),
      ArgInt("alignment", "", "0 F, 1 L, 2 R: how the text sits at x").Refused(0, 2)}},
    {"drawVectorFont", 13, 13, [](C& c) {
         // This call fills all 13 slots of the argument array, so raising its count needs a larger
         // kMaxArguments. Argument 12 is required but not read. The fixed "0" has no argument of
         // its own and stands where the line has a 0 after the height. rightToLeft is written as a
         // digit, hence the change from flag to 1 or 0.
         return Done(c.TextAndSymbols().drawVectorFontByNumber(c.Text(0), c.Int(1), c.Int(2), c.Text(3), c.Int(4),
                                                               c.Int(5), "0", c.Flag(6), c.Flag(7), c.Flag(8),
                                                               c.Int(9), c.Int(10), c.Flag(11) ? 1 : 0)); },
     "Draws a text in one of the printer's scalable fonts.",
     "V x,y,font,width,height,0,B or N,R or N,I or N,rotation,L or R or C,rightToLeft,'text'",
     R"(["Hello",10,20,"U",30,30,false,false,false,0,0,false,0])",
     {ArgText("text", "the text to draw"), kX, kY, ArgText("font", "scalable font letter").OneOf("U K B G J a b"),
      ArgInt("width", "dots", "letter width"), ArgInt("height", "dots", "letter height"),
      ArgFlag("bold", "bold letters"), ArgFlag("reverse", "white on black"), ArgFlag("italic", "slanted letters"),
      kRotation, ArgInt("alignment", "", "0 left (L), 1 right (R), 2 centre (C)").Refused(0, 2),
      ArgFlag("rightToLeft", "written as 1 or 0 in the line"), ArgUnread("unused")}},
    {"drawTrueTypeFont", 10, 10, [](C& c) {
         // The text and the face name are read with Utf8Text because both are drawn on this
         // computer; Text would be the wrong reader for arguments marked DrawnHere. The closing 0
         // is fixed, and no job argument reaches it.
         return Done(c.Graphics().drawTrueTypeFont(c.Utf8Text(0), c.Int(1), c.Int(2), c.Utf8Text(3), c.Int(4), c.Int(5),
                                                   c.Flag(6), c.Flag(7), c.Flag(8), c.Flag(9), 0)); },
     "Draws a text in a TrueType face of this computer as a graphic trimmed to its ink.", "LD or LCR graphic",
     R"(["Hello",10,10,"DejaVu Sans",12,0,false,false,false,true])",
     {kDrawnText, kX, kY, kFaceName, kFontSize, kRotation, ArgFlag("italic", "slanted letters"),
      ArgFlag("bold", "bold letters"), ArgFlag("underline", "underlined text"),
      ArgFlag("compressed", "send the graphic run-length encoded (LCR)")}},
    {"draw1DBarcode", 9, 9, [](C& c) {
         // The order here matches the B1 line except for the data, which moves from first to last.
         // The type's bounds come from LinearSymbologies, like its description, so the table
         // follows changes made there.
         return Done(c.TextAndSymbols().draw1DBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                      c.Int(6), c.Int(7), c.Int(8))); },
     "Draws a one-dimensional barcode.",
     "B1 x,y,type,narrowWidth,wideWidth,height,rotation,readableText,'data'",
     R"(["ABC123",10,10,1,2,6,80,0,1])",
     {kBarcodeData, kX, kY, ArgInt("type", "", kBarcodeTypes).Refused(LinearSymbologies::kFirst, LinearSymbologies::kLast), kNarrowWidth, kWideWidth, kBarHeight,
      kRotation, ArgInt("readableText", "", "the human-readable line: 0 none, 1-8 its place and size").Refused(0, 8)}},
    {"drawMaxiCode", 4, 4, [](C& c) {
         // The data may hold up to 4096 bytes, and a mode outside 0-4 is refused by the table's
         // rule.
         return Done(c.TextAndSymbols().drawMaxiCode(c.Text(0), c.Int(1), c.Int(2), c.Int(3))); },
     "Draws a MaxiCode symbol.", "B2 x,y,M,mode,'data'", R"(["MAXI",10,10,4])",
     {kSymbolData, kX, kY, ArgInt("mode", "", "MaxiCode mode").Refused(0, 4)}},
    {"drawPDF417", 12, 12, [](C& c) {
         // truncate is a flag in the job but a number for drawPDF417, so true becomes 1 and false
         // 0. readableText, next to it, is an integer limited to 0 or 1 and is read with Int; the
         // words "true" and "false" belong to flags.
         return Done(c.TextAndSymbols().drawPDF417(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                   c.Int(6), c.Flag(7) ? 1 : 0, c.Int(8), c.Int(9), c.Int(10),
                                                   c.Int(11))); },
     "Draws a PDF417 symbol.",
     "B2 x,y,P,maxRows,maxColumns,eccLevel,compression,truncate,readableText,moduleWidth,barHeight,rotation,'data'",
     R"(["PDF417",10,10,30,5,0,0,false,1,3,10,0])",
     {kSymbolData, kX, kY, ArgInt("maxRows", "count", "most rows").Refused(3, 90),
      ArgInt("maxColumns", "count", "most columns").Refused(1, 30),
      ArgInt("eccLevel", "", "error correction level").Refused(0, 8),
      ArgInt("compression", "", "0 text, 1 numeric, 2 binary").Refused(0, 2),
      ArgFlag("truncate", "leave out the right row indicators"),
      ArgInt("readableText", "", "1 prints the data under the symbol").Refused(0, 1),
      ArgInt("moduleWidth", "dots", "width of a module").Refused(2, 9),
      ArgInt("barHeight", "dots", "height of a row").Refused(4, 99), kRotation}},
    {"drawQRCode", 7, 7, [](C& c) {
         // The level is a text among integers, so argument 4 is read with Text. Its choices are
         // compared byte for byte: "M" is accepted and "m" refused.
         return Done(c.TextAndSymbols().drawQRCode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Text(4), c.Int(5),
                                                   c.Int(6))); },
     "Draws a QR Code; its data is sent as UTF-8.", "B2 x,y,Q,model,level,moduleSize,rotation,'data'",
     R"(["https://example.com",10,10,1,"M",4,0])",
     {kSymbolData, kX, kY, ArgInt("model", "", "0 model 1, 1 model 2").Refused(0, 1),
      ArgText("level", "error correction: L, M, Q or H").OneOf("L M Q H"),
      ArgInt("moduleSize", "dots", "size of a module").Refused(0, 9), kRotation}},
    {"drawDataMatrix", 5, 5, [](C& c) {
         // The table sets no length limit on the data, unlike drawMaxiCode and drawQRCode. The N
         // in the printer's line has no job argument behind it.
         return Done(c.TextAndSymbols().drawDataMatrix(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4))); },
     "Draws a Data Matrix symbol.", "B2 x,y,D,moduleSize,N,rotation,'data'", R"(["DM",10,10,4,0])",
     {kSymbolDataUnchecked, kX, kY, ArgInt("moduleSize", "", "module size step").Refused(1, 4), kRotation}},
    {"drawAztec", 10, 10, [](C& c) {
         // Arguments 4 and 6 are flags between integers, so the reader must change with the kind
         // when the list is edited. In the example appendCount 1 and appendIndex 0 describe a
         // symbol standing alone.
         return Done(c.TextAndSymbols().drawAztec(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4), c.Int(5),
                                                  c.Flag(6), c.Int(7), c.Int(8), c.Int(9))); },
     "Draws an Aztec symbol.",
     "B2 x,y,A,moduleSize,extendedChannel,errorControl,menuSymbol,appendCount,appendIndex,rotation,'data'",
     R"(["AZTEC",10,10,4,false,0,false,1,0,0])",
     {kSymbolDataUnchecked, kX, kY, ArgInt("moduleSize", "dots", "size of a module").Refused(1, 10),
      ArgFlag("extendedChannel", "data carries extended channel codes"),
      ArgInt("errorControl", "", "0 default; other values choose the error correction or the symbol size").Refused(0, 300),
      ArgFlag("menuSymbol", "a menu symbol"), ArgInt("appendCount", "count", "symbols in a structured append").Refused(1, 26),
      ArgInt("appendIndex", "", "this symbol's place in a structured append").Refused(0, 24), kRotation}},
    {"drawCode49", 9, 9, [](C& c) {
         // readableText and startMode come before rotation, which is last here as in the printer's
         // line. The widths and the row height have no range in the table.
         return Done(c.TextAndSymbols().drawCode49(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                   c.Int(6), c.Int(7), c.Int(8))); },
     "Draws a Code 49 symbol.", "B2 x,y,F,narrowWidth,wideWidth,height,readableText,startMode,rotation,'data'",
     R"(["CODE49",10,10,2,4,20,0,0,0])",
     {kSymbolDataUnchecked, kX, kY, kNarrowWidth, kWideWidth, ArgInt("height", "dots", "height of a row"),
      ArgInt("readableText", "", "0-3: the human-readable line and its place").Refused(0, 3),
      ArgInt("startMode", "", "starting mode").Refused(0, 7), kRotation}},
    {"drawCODABLOCK", 11, 11, [](C& c) {
         // The range of rows depends on the mode, which one pair of bounds cannot express, so it
         // is only noted and the table refuses nothing: 10 rows suit mode A but fail with E or F,
         // and drawCODABLOCK has to tell them apart. Argument 10 must be present though it is not
         // read; the printer's line has a fixed 0 there.
         return Done(c.TextAndSymbols().drawCODABLOCK(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                      c.Flag(6), c.Int(7), c.Text(8), c.Int(9))); },
     "Draws a Codablock symbol.", "B2 x,y,C,narrowWidth,wideWidth,height,securityCheck,columns,mode,rows,0,'data'",
     R"(["CODABLOCK",10,10,2,4,10,false,10,"A",4,0])",
     {kSymbolDataUnchecked, kX, kY, kNarrowWidth, kWideWidth, ArgInt("height", "dots", "height of a row"),
      ArgFlag("securityCheck", "add the check characters"),
      ArgInt("columns", "count", "characters per row").Refused(2, 62), ArgText("mode", "Codablock A, E or F").OneOf("A E F"),
      ArgInt("rows", "count", "rows of the symbol").Noted(1, 18, "1-18 with mode A, 2-4 with E and F; else the call fails"),
      ArgUnread("unused")}},
    {"drawMicroPDF", 7, 7, [](C& c) {
         // The bar height may go down to 1 dot here, while drawPDF417 starts at 4, so the two
         // calls cannot share one height argument.
         return Done(c.TextAndSymbols().drawMicroPDF(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                     c.Int(6))); },
     "Draws a MicroPDF417 symbol.", "B2 x,y,B,moduleWidth,barHeight,version,rotation,'data'",
     R"(["MICRO",10,10,2,4,0,0])",
     {kSymbolDataUnchecked, kX, kY, ArgInt("moduleWidth", "dots", "width of a module").Refused(2, 8),
      ArgInt("barHeight", "dots", "height of a row").Refused(1, 99),
      ArgInt("version", "", "0 chosen by the data; 1-33 a fixed size").Refused(0, 33), kRotation}},
    {"drawIMB", 5, 5, [](C& c) {
         // Here rotation comes before readableText, the reverse of drawPlesseyBarcode. The data
         // has no length rule in the table; the example gives 20 digits.
         return Done(c.TextAndSymbols().drawIMB(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4))); },
     "Draws an Intelligent Mail barcode.", "B3 x,y,I,rotation,readableText,'data'",
     R"(["01234567094987654321",10,10,0,true])",
     {ArgText("data", "tracking code and routing code digits"), kX, kY, kRotation,
      ArgFlag("readableText", "print the data under the bars")}},
    {"drawMSIBarcode", 10, 10, [](C& c) {
         // checkDigitInText is an exception to this set's habit of refusing: a value such as 7 is
         // replaced by 0 and the call goes on. checkDigits beside it is refused outside 0-3.
         return Done(c.TextAndSymbols().drawMSIBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                       c.Int(6), c.Flag(7), c.Int(8), c.Int(9))); },
     "Draws an MSI barcode.",
     "B3 x,y,M,narrowWidth,wideWidth,height,rotation,readableText,checkDigits,checkDigitInText,'data'",
     R"(["123456",10,10,2,6,60,0,true,1,0])",
     {ArgText("data", "the digits the barcode encodes"), kX, kY, kNarrowWidth, kWideWidth, kBarHeight, kRotation,
      ArgFlag("readableText", "print the data under the bars"),
      ArgInt("checkDigits", "", "0 none, 1 mod 10, 2 two mod 10, 3 mod 11 and mod 10").Refused(0, 3),
      ArgInt("checkDigitInText", "", "1 prints the check digits in the readable line").Replaced(0, 1, 0)}},
    {"drawPlesseyBarcode", 9, 9, [](C& c) {
         // The readable-text flag is argument 6 and rotation argument 7, the other way round from
         // drawMSIBarcode. Copying one entry to the other would read both with the wrong kind.
         return Done(c.TextAndSymbols().drawPlesseyBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4),
                                                           c.Int(5), c.Flag(6), c.Int(7), c.Int(8))); },
     "Draws a Plessey barcode.", "B3 x,y,P,narrowWidth,wideWidth,height,readableText,rotation,checkDigits,'data'",
     R"(["123456",10,10,2,6,60,true,0,0])",
     {ArgText("data", "the characters the barcode encodes"), kX, kY, kNarrowWidth, kWideWidth, kBarHeight,
      ArgFlag("readableText", "print the data under the bars"), kRotation,
      ArgInt("checkDigits", "", "check digits: 0 none, 1 one, 2 two").Refused(0, 2)}},
    {"drawTLC39Barcode", 9, 9, [](C& c) {
         // The data goes on whole, with its comma; in the example "123456" is the Code 39 part and
         // the rest belongs to the MicroPDF417. The two sizes of that second part, arguments 6 and
         // 7, have ranges, while the three sizes of the Code 39 part have none.
         return Done(c.TextAndSymbols().drawTLC39Barcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                         c.Int(6), c.Int(7), c.Int(8))); },
     "Draws a TLC39 symbol: a Code 39 with a MicroPDF417 beside it.",
     "B3 x,y,T,narrowWidth,wideWidth,height,pdfRowHeight,pdfModuleWidth,rotation,'data'",
     R"(["123456,ABCD12345678901234",10,10,2,6,60,4,2,0])",
     {ArgText("data", "the Code 39 part, a comma, the MicroPDF417 part"), kX, kY, kNarrowWidth, kWideWidth, kBarHeight,
      ArgInt("pdfRowHeight", "dots", "row height of the MicroPDF417 part").Refused(1, 255),
      ArgInt("pdfModuleWidth", "dots", "module width of the MicroPDF417 part").Refused(1, 10), kRotation}},
    {"drawRSSBarcode", 9, 9, [](C& c) {
         // The bounds 0-11 for the type match the twelve variants listed in kDataBarTypes, so a
         // new variant needs both changed. The bar height, argument 6, follows the separator
         // height and has no range.
         return Done(c.TextAndSymbols().drawRSSBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                       c.Int(6), c.Int(7), c.Int(8))); },
     "Draws a GS1 DataBar symbol.", "B3 x,y,R,type,moduleWidth,separatorHeight,height,segmentWidth,rotation,'data'",
     R"(["0123456789012",10,10,0,2,1,40,0,0])",
     {ArgText("data", "the digits (and composite part) the symbol encodes"), kX, kY,
      ArgInt("type", "", kDataBarTypes).Refused(0, 11), ArgInt("moduleWidth", "dots", "width of a module").Refused(1, 10),
      ArgInt("separatorHeight", "dots", "height of the separator rows").Refused(1, 2), kBarHeight,
      ArgInt("segmentWidth", "", "segments per row of an Expanded symbol; 0 the default").Refused(0, 22), kRotation}},
    {"drawBitmap", 5, 5, DrawBitmap, "Draws a picture sent in the job as a black-and-white graphic (always run-length encoded).",
     "LCR graphic", R"(["data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAAAAAA6mKC9AAAAGklEQVR42mP4DwQMQACjGcgQIFMbisAgcQcAwP1/ge1HAcgAAAAASUVORK5CYII=",10,10,-11,false])",
     {ArgText("image", kPictureData), kX, kY, ArgInt("width", "dots", kPictureWidth),
      ArgFlag("dither", "spread the grey levels (Floyd-Steinberg) rather than cut at a threshold")}},
    {"drawBitmapFile", 5, 5, [](C& c) {
         // FileFolders goes in ahead of the path, and the last value, true, is fixed rather than
         // taken from the job. The separate true after the argument list sets bReadsFile, which
         // lets the call be refused with AllowFileCalls=0; an entry that opens a file named by the
         // job needs it.
         return Done(c.Graphics().drawBitmapFile(c.FileFolders(), c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4), true)); },
     "Draws a picture file of this computer as a black-and-white graphic (always run-length encoded).", "LCR graphic",
     R"(["/home/me/logo.png",10,10,-11,false])",
     {kPath, kX, kY, ArgInt("width", "dots", kPictureWidth),
      ArgFlag("dither", "spread the grey levels (Floyd-Steinberg) rather than cut at a threshold")},
     true},
    {"setPrintingType", 1, 1, [](C& c) { return Done(c.Settings().setPrintingType(c.Text(0))); },
     "Chooses thermal transfer or direct thermal printing.", "ST letter", R"(["d"])",
     {ArgText("letter", "t thermal transfer (with ribbon), d direct thermal").OneOf("t d")}},
    {"setMargin", 2, 2, [](C& c) { return Done(c.Settings().setMargin(c.Int(0), c.Int(1))); },
     "Sets the label's margins.", "SM horizontal,vertical", "[0,0]",
     {ArgInt("horizontal", "dots", "left margin").Outside("a negative value becomes 0"),
      ArgInt("vertical", "dots", "top margin").Outside("a negative value becomes 0")}},
    {"setBackFeedOption", 1, 2, SetBackFeedOption, "Turns the back feed before printing on or off.", "SF enable,amount",
     "[1,0]",
     {ArgInt("enable", "", "1 on, 0 off").Clamped(0, 1),
      ArgInt("amount", "dots", "how far to feed back; may be left out (0)").Outside("a negative value becomes 0")}},
    {"setLength", 4, 4, [](C& c) {
         // A length outside 1-320000 or an unlisted media type is refused by the table. The gap
         // and the offset are described with Outside, whose empty range checks nothing, so a
         // negative value reaches setLength, where it has to become 0.
         return Done(c.Settings().setLength(c.Int(0), c.Int(1), c.Text(2), c.Int(3))); },
     "Sets the label length and the kind of media.", "SL length,gap,mediaType,offset", R"([600,24,"G",0])",
     {ArgInt("length", "dots", "label length").Refused(1, 320000),
      ArgInt("gap", "dots", "gap or mark length").Outside("a negative value becomes 0"),
      ArgText("mediaType", "G gap labels, C continuous, B black mark").OneOf("G C B"),
      ArgInt("offset", "dots", "feed offset after printing").Outside("a negative value becomes 0")}},
    {"setWidth", 1, 1, [](C& c) { return Done(c.Settings().setWidth(c.Int(0))); },
     "Sets the print width.", "SW width", "[400]",
     {ArgInt("width", "dots", "print width")
          .Noted(1, 2147483647, "up to the connected model's print width; wider fails the call")}},
    {"setSpeed", 1, 1, [](C& c) { return Done(c.Settings().setSpeed(c.Int(0))); },
     "Sets the print speed.", "SS speed", "[4]", {ArgInt("speed", "", "print speed step").Refused(0, 30)}},
    {"setDensity", 1, 1, [](C& c) { return Done(c.Settings().setDensity(c.Int(0))); },
     "Sets the print darkness.", "SD density", "[10]", {ArgInt("density", "", "print darkness").Refused(0, 20)}},
    {"setOrientation", 1, 1, [](C& c) { return Done(c.Settings().setOrientation(c.Text(0))); },
     "Sets whether the label prints top or bottom first.", "SO letter", R"(["T"])",
     {ArgText("letter", "T top first, B bottom first").OneOf("B T")}},
    {"setOffset", 1, 1, [](C& c) { return Done(c.Settings().setOffset(c.Int(0))); },
     "Sets the feed offset after printing.", "SL offset", "[0]",
     {ArgInt("offset", "dots", "feed offset").Refused(-100, 100)}},
    {"setTearoffPosition", 1, 1, [](C& c) { return Done(c.Settings().setTearoffPosition(c.Int(0))); },
     "Sets where the label stops for tearing off.", "TA position", "[0]",
     {ArgInt("position", "dots", "tear-off position").Refused(-100, 100)}},
    {"setAutoCutter", 2, 2, [](C& c) {
         // The flag becomes 1 or 0 for setAutoCutter. The interval is required and passed on even
         // when the cutter is turned off, as both forms of the line carry it.
         return Done(c.Settings().setAutoCutter(c.Flag(0) ? 1 : 0, c.Int(1))); },
     "Turns the cutter on or off.", "CUTy,interval or CUTn,interval", "[false,0]",
     {ArgFlag("enable", "cut after labels"), ArgInt("interval", "count", "labels between two cuts")}},
    {"drawCircle", 4, 4, [](C& c) {
         // Size and thickness are steps rather than dots, so a size of 7 is refused instead of
         // drawing a small circle.
         return Done(c.Graphics().drawCircle(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); },
     "Draws a circle.", "CD x,y,size,thickness", "[100,100,3,2]",
     {kX, kY, ArgInt("size", "", "circle size step").Refused(1, 6),
      ArgInt("thickness", "", "line thickness step").Refused(1, 4)}},
    {"drawBlock", 6, 6, [](C& c) {
         // The count is fixed at 6, so a job must give a thickness for O, E and D too, although it
         // matters for S and B alone. The corners have no range in the table and are passed in the
         // order given.
         return Done(c.Graphics().drawBlock(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Text(4), c.Int(5))); },
     "Draws a rectangle, a line or erases an area.", "BD x1,y1,x2,y2,type[,thickness]", R"([10,10,200,60,"B",3])",
     {kX1, kY1, kX2, kY2,
      ArgText("type", "O outline, E erase, D diagonal line, S slope, B box").OneOf("O E D S B"),
      ArgInt("thickness", "dots", "line thickness, for S and B only")}},
};
// clang-format on

}  // namespace

// Hands out one shared set, so callers hold a reference and must not delete it.
const CLabelApiSet& GetNewApiSet()
{
    // Built on the first call; the language makes other threads wait until that is finished.
    // kNewCalls is a constant with static storage, so it stays in place for as long as the set is
    // in use.
    static const CLabelApiSet set("CLabelPrinterController::CallNewAPI", kNewCalls, true);
    return set;
}
