// The first API set: the calls of jobs that carry an integer "mode". Arguments come position first,
// flags are integers (set when not 0), and an argument that does not read as its kind counts as 0 or as
// the empty text and reaches the operation, whose own checks apply.
#include <algorithm>
#include <climits>
#include <vector>

#include "CLabelApiContext.h"
#include "CLabelApiSet.h"
#include "CLabelImage.h"
#include "CLabelPrinter.h"
#include "LabelApiArguments.h"
#include "LabelStatus.h"
#include "LabelValueRules.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

using namespace LabelApiArguments;
using C = CLabelApiContext;
using R = LabelCallOutcome;
// Fills both count places of the entries whose handlers read argument 0 at most, so none of those
// handlers relies on a particular number of arguments. The other entries give a fixed count,
// because their handlers read by position up to the last argument.
constexpr int kAny = LabelApiCall::kAnyCount;
// Shared by the trace lines of ReadStatus and by the set built in GetOldApiSet, so both report
// under one name.
constexpr const char* kTraceName = "CLabelPrinterController::CallOldAPI";

// "ReadStatus": the time-out used for 0 or a negative one, the longest one (a job must not hold its
// printer for days), and the most codes one call collects.
constexpr int kDefaultReadTimeout = 5000;
// The argument list of the "ReadStatus" entry repeats this limit and the default time as plain
// numbers (60000 and 5000); a change here has to be made there too.
constexpr int kMaxReadTimeout = 60000;
// Bounds the list that ReadStatus allocates, since its size comes from the job. The "codes"
// argument of the "ReadStatus" entry states the same 1024 as a plain number.
constexpr int kMaxStatusCodes = 1024;
// Spent only after a look that found nothing. Codes that are already waiting are collected one
// after the other without a pause.
constexpr unsigned kReadStatusPause = 100;

// Turns the context's yes or no into an outcome. Unlike ReadStatus it sets no failure reason of
// its own here.
R CheckStatus(C& c)
{
    return c.CheckStatusShowingErrors() ? R::kDone : R::kFailed;
}

// Collects the status bytes the printer sends by itself: until as many codes as asked for came, a code
// other than 0 came, or the time-out passed. readText lists every entry, 100 for those that stayed empty.
// A time-out of 0 or below waits the default time (a negative one would otherwise never end), and at
// least one and at most kMaxStatusCodes codes are collected. A time-out above kMaxReadTimeout waits that
// long: every later job of the printer waits behind this call.
R ReadStatus(C& c)
{
    const int nAsked = c.Int(0);
    // The default is chosen before the upper limit applies: 0 and -5 give 5000, 1000 stays 1000,
    // and 90000 gives 60000. An argument that does not read as an integer counts as 0 and so also
    // waits 5000.
    const int nTimeout = nAsked <= 0 ? kDefaultReadTimeout : std::min(nAsked, kMaxReadTimeout);
    // Only a replaced value is traced, so a log shows why a call waited longer or shorter than its
    // job asked.
    if (nTimeout != nAsked) {
        TRACE(kTraceName, "timeout change(%d => %d) in %@ of (RequestId=%d, ResponseId=%@)", nAsked, nTimeout,
              c.Function().strName, c.GetRequestId(), c.GetResponseId());
    }
    // The clamp comes before the cast because a negative count would turn into a huge unsigned
    // size. A count of 0 or -3 gives one entry and 5000 gives 1024. Every entry starts as "nothing
    // waiting", so places that no code reaches need no handling when the list is written out.
    std::vector<int> codes(static_cast<std::size_t>(std::clamp(c.Int(1), 1, kMaxStatusCodes)),
                           LabelStatus::kNothingWaiting);

    // Taken once, before the first look: the time-out covers the whole collection and does not
    // start again with each code that arrives.
    const std::int64_t nStart = GetTickCountMs();
    std::size_t nFilled = 0;
    // Holds the result of the newest look. After the loop this value alone, not the collected
    // list, selects between success, silence and a printer error.
    int nLast = LabelStatus::kNothingWaiting;
    // The order of the checks matters: a code is stored first, then a full list ends the loop, and
    // only then is the time looked at. A last code that arrives just after the time-out therefore
    // still completes the call.
    for (;;) {
        nLast = c.Connection().ReadStatus();
        if (nLast != LabelStatus::kNothingWaiting) {
            // The index stays inside the list: it has at least one entry, and the loop ends as
            // soon as the last one is filled, before another read.
            codes[nFilled++] = nLast;
            // The error code is stored before the loop ends, so it appears in the read text as
            // well as in the failure. Codes after it are not awaited, even if more were asked for.
            if (nLast != LabelStatus::kNoError) break;
        }
        if (nFilled == codes.size()) break;
        // Checked only after a read, so even the shortest time-out gets one look at the printer.
        // The call can overrun the time-out by the length of one pause and one read.
        if (GetTickCountMs() - nStart > nTimeout) {
            TRACE_ERROR(kTraceName, "timeout(%d) in %@ of (RequestId=%d, ResponseId=%@)", nTimeout,
                        c.Function().strName, c.GetRequestId(), c.GetResponseId());
            break;
        }
        // Nothing waiting: the printer is given time before the next look. A stopping controller ends
        // the wait, and the call then reports what it has.
        if (nLast == LabelStatus::kNothingWaiting && c.Pause(kReadStatusPause)) break;
    }

    XStringA readText;
    // Every entry is written, filled or not. With three codes asked for, a 0 followed by silence
    // gives "0, 100, 100".
    for (int nCode : codes) readText.AppendFormat("%d, ", nCode);
    // Cuts the comma and space after the last entry. The list is never empty, so there are always
    // two characters to remove.
    readText = readText.Left(readText.GetLength() - 2);
    // Set before the outcome is decided, so a failed call also hands back the codes it collected.
    c.SetReadText(readText);
    TRACE(kTraceName, "nReadStatus=%@ of (RequestId=%d, ResponseId=%@)", readText, c.GetRequestId(),
          c.GetResponseId());
    // Success needs the newest look to have returned the no-error code; both other results go on
    // to the trace line and to a failure with its own kind.
    if (nLast == LabelStatus::kNoError) return R::kDone;
    TRACE_ERROR(kTraceName, "%@ in %@ of (RequestId=%d, ResponseId=%@)",
                XStringA(LabelStatus::GetText(nLast)), c.Function().strName, c.GetRequestId(),
                c.GetResponseId());
    // Silence is not a status the printer reported.
    if (nLast == LabelStatus::kNothingWaiting) {
        XStringA reason;
        // Names the time that was really waited, not the one asked for: a job that passed 0 reads
        // "within 5000 ms".
        reason.Format("no status code came within %d ms", nTimeout);
        c.SetFailure(JobFailure::kNoStatus, reason);
        return R::kFailed;
    }
    // Reached only with a code that the printer reported and that is neither "no error" nor
    // "nothing waiting". The reason is the same status text as in the trace line above.
    c.SetFailure(JobFailure::kStatus, LabelStatus::GetText(nLast));
    return R::kFailed;
}

// Kept apart from the table because of the empty-text rule; the "PrintTrueFont" entry takes the
// same ten arguments but passes an empty text on to its operation.
R PrintTrueFontLib(C& c)
{
    // The text and the face name are read with Utf8Text, while the calls that draw with the
    // printer's own fonts read theirs with Text.
    const XStringA text = c.Utf8Text(8);
    // Leaves before any other argument is read, so an empty text succeeds even with an unusable
    // face name or size.
    if (text.IsEmpty()) return R::kDone;
    // The text is argument 8 in the job but comes first in the operation, which is why the flags
    // jump from 7 to 9.
    return Done(c.Graphics().PrintTrueFontLib(text, c.Int(0), c.Int(1), c.Utf8Text(2), c.Int(3), c.Int(4),
                                              c.IntFlag(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(9)));
}

// Corrects size and rotation here, before the operation sees them. Argument 3 is not read; it
// keeps its place in the list so that rotation and data stay at 4 and 5.
R PrintDataMatrix(C& c)
{
    const int nSize = c.Int(2);
    const int nRotation = c.Int(4);
    // A value out of range is replaced by a fixed one and not moved to the nearest limit: size 0
    // becomes 4, not 1, and rotation 7 becomes 0, not 3. Neither can fail the call.
    return Done(c.TextAndSymbols().drawDataMatrix(c.Text(5), c.Int(0), c.Int(1),
                                                  LabelValueRules::InRange(nSize, 1, 4) ? nSize : 4,
                                                  LabelValueRules::InRange(nRotation, 0, 3) ? nRotation : 0));
}

// A row of data that asks for copies has the printer make them: each of the call's copies that many times.
int RowCopies(const C& c, int nCopies)
{
    // The product is formed in long long because two int factors can exceed int. Two copies with a
    // row that asks for 3 give 6; 100000 times 100000 is cut to INT_MAX instead of wrapping. Only
    // the copies of "Prints" pass through here, its number of sets stays as given.
    return static_cast<int>(
        std::min<long long>(INT_MAX, static_cast<long long>(nCopies) * c.Function().nCopies));
}

// clang-format off
const LabelApiCall kOldCalls[] = {
    {"DirectPrintData", kAny, kAny, [](C& c) { return Done(c.Connection().DirectDrawText(c.Text(0), true)); },
     "Sends the data to the printer at once, with a line end added when it has none; the \"data\" job form arrives as this call.",
     "the data itself", R"(["SS3",3])",
     {ArgText("data", "printer commands, sent as they are"), ArgUnread("length")}},
    {"checkStatus", kAny, kAny, CheckStatus,
     "Asks the printer for its status; an error (\"Paper Empty\", \"Cover Open\", ...) fails the call and is shown on the desktop.",
     "^cu", "[]"},
    {"Connect", kAny, kAny, [](C&) { return R::kDone; },
     "Does nothing and succeeds: the server connects the printer for each job.", "", "[]"},
    {"Disconnect", kAny, kAny, [](C&) { return R::kDone; },
     "Does nothing and succeeds: the server disconnects the printer after each run of jobs.", "", "[]"},
    {"PrintTrueFontLib", 10, 10, PrintTrueFontLib,
     "Draws a text in a TrueType face of this computer as a graphic whose box is the font's extent; an empty text draws nothing and succeeds.",
     "LD or LCR graphic", R"([10,10,"DejaVu Sans",12,0,0,0,0,"Hello",1])",
     {kX, kY, kFaceName, kFontSize, kRotationClamped, ArgIntFlag("italic", "slanted letters"),
      ArgIntFlag("bold", "bold letters"), ArgIntFlag("underline", "underlined text"),
      kDrawnText, ArgIntFlag("compressed", "send the graphic run-length encoded (LCR)")}},
    {"PrintTrueFont", 10, 10, [](C& c) {
         // The numbers given to Int, IntFlag and Utf8Text count the entry's argument list from 0.
         // Moving or inserting an argument therefore means changing the list, the counts and these
         // positions together. The same holds for the other entries with a fixed count.
         return Done(c.Graphics().PrintTrueFont(c.Utf8Text(8), c.Int(0), c.Int(1), c.Utf8Text(2), c.Int(3), c.Int(4),
                                                c.IntFlag(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(9))); },
     "Draws a text in a TrueType face of this computer as a graphic trimmed to its ink.",
     "LD or LCR graphic", R"([10,10,"DejaVu Sans",12,0,0,0,0,"Hello",1])",
     {kX, kY, kFaceName, kFontSize, kRotationClamped, ArgIntFlag("italic", "slanted letters"),
      ArgIntFlag("bold", "bold letters"), ArgIntFlag("underline", "underlined text"),
      kDrawnText, ArgIntFlag("compressed", "send the graphic run-length encoded (LCR)")}},
    {"Prints", 2, 2, [](C& c) { return Done(c.Connection().PrintBuffer(c.Int(0), RowCopies(c, c.Int(1)))); },
     "Prints the label: sends the buffered lines with the print line, then empties the buffer.",
     "P sets,copies", "[1,1]",
     {ArgInt("sets", "count", "how many labels to print"), ArgInt("copies", "count", "copies of each label")}},
    {"ClearBuffer", 0, 0, [](C& c) { return Done(c.Connection().ClearBuffer()); },
     "Empties the label buffer and tells the printer at once to clear its own.", "CB", "[]"},
    {"ReadStatus", 2, 2, ReadStatus,
     "Waits for the status bytes the printer sends by itself; succeeds when as many codes as asked came and none is an error.",
     "", "[1000,1]",
     {ArgInt("timeout", "ms", "how long to wait").Noted(1, 60000, "0 or below waits 5000 ms, above 60000 waits 60000 ms"),
      ArgInt("codes", "count", "how many status codes to collect").Clamped(1, 1024)},
     false, "`error`, of kind `nostatus`, from a printer that sends no status by itself"},
    {"SetConfigOfPrinter", 6, 6, [](C& c) {
         // Cutter and back feed are read with Flag, not IntFlag, and reach the operation as
         // exactly 1 or 0.
         return Done(c.Settings().SetConfigOfPrinter(c.Int(0), c.Int(1), c.Int(2), c.Flag(3) ? 1 : 0, c.Int(4),
                                                     c.Flag(5) ? 1 : 0)); },
     "Sets speed, density, back feed, cutter and orientation in one block of lines.",
     "SS speed, SD density, SF backFeed, CUTy or CUTn[,interval], SOB or SOT", "[5,10,0,0,0,0]",
     {ArgInt("speed", "", "print speed step").Clamped(0, 30),
      ArgInt("density", "", "print darkness").Noted(0, 20, "below 0 becomes 1, above 20 becomes 20"),
      ArgInt("orientation", "", "1 prints bottom first (SOB), any other value top first (SOT)"),
      ArgFlag("autoCut", "cut after labels"), ArgInt("interval", "count", "labels between two cuts; 0 cuts each"),
      ArgFlag("backFeed", "feed the label back before printing")}},
    {"SetConfigOfPrinterII", 5, 5, [](C& c) {
         // Takes the same first five arguments as "SetConfigOfPrinter" in the same places. It has
         // no sixth one, so the back feed setting is not part of this call.
         return Done(c.Settings().SetConfigOfPrinterII(c.Int(0), c.Int(1), c.Int(2), c.Flag(3) ? 1 : 0, c.Int(4))); },
     "Sets speed, density, cutter and orientation; the cutter setting then also goes out with every later print of every printer of this server.",
     "SS speed, SD density, CUTy or CUTn, SOB or SOT", "[5,10,0,0,0]",
     {ArgInt("speed", "", "print speed step").Clamped(0, 30),
      ArgInt("density", "", "print darkness").Noted(0, 20, "below 0 becomes 1, above 20 becomes 20"),
      ArgInt("orientation", "", "1 prints bottom first (SOB), any other value top first (SOT)"),
      ArgFlag("autoCut", "cut after labels"), ArgInt("interval", "count", "labels between two cuts; 0 cuts each")}},
    {"SetPaper", 7, 7, [](C& c) {
         // The job's order differs from that of the printer line: media, offset and gap arrive as
         // arguments 4, 5 and 6, but SL has gap, media, offset. The example sets length 600, media
         // 0 and gap 24, which gives SL with 600,24,G,0 and SW with 800.
         return Done(c.Settings().SetPaper(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6))); },
     "Sets the margins, the label length and media and the print width.",
     "SM marginX,marginY, SL length,gap,media,offset, SW width", "[0,0,800,600,0,0,24]",
     {ArgInt("marginX", "dots", "left margin"), ArgInt("marginY", "dots", "top margin"),
      ArgInt("width", "dots", "print width"), ArgInt("length", "dots", "label length"),
      ArgInt("media", "", "1 continuous (C), 2 black mark (B), any other value gap labels (G)"),
      ArgInt("offset", "dots", "feed offset after printing"), ArgInt("gap", "dots", "gap or mark length")}},
    {"SetPaperII", 5, 5, [](C& c) {
         // The two KA values arrive in reverse: argument 3 is the second field and argument 4 the
         // first. A job ending in 1,2 gives KA with 2,1.
         return Done(c.Settings().SetPaperII(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4))); },
     "Sets the margins, the print width and the two fields of the KA line.",
     "SM marginX,marginY, SW width, KA kaFirst,kaSecond", "[0,0,800,0,0]",
     {ArgInt("marginX", "dots", "left margin"), ArgInt("marginY", "dots", "top margin"),
      ArgInt("width", "dots", "print width"), ArgInt("kaSecond", "", "written as the second field of the KA line"),
      ArgInt("kaFirst", "", "written as the first field of the KA line")}},
    {"PrintDirect", 2, 2, [](C& c) { return Done(c.Connection().DirectDrawText(c.Text(0), c.IntFlag(1))); },
     "Sends a text to the printer at once, ahead of the buffered lines.", "the text itself", R"(["SS3",1])",
     {ArgText("text", "printer commands, sent as they are"),
      ArgIntFlag("completeLine", "end the text with CR LF when it does not end so")}},
    {"PrintDeviceFont", 8, 8, [](C& c) {
         // The font is an integer even for letter fonts, which are given by character code: 3
         // selects digit font 3, while 97 selects font a. A magnification outside 1 to 9 fails the
         // call and is not corrected.
         return Done(c.TextAndSymbols().drawDeviceFontByNumber(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4),
                                                               c.Int(5), c.IntFlag(6), c.Text(7))); },
     "Draws a text in one of the printer's own fonts.",
     "T x,y,font,hMultiple,vMultiple,0,rotation,N,B or N,F,'text'", R"([10,20,3,1,1,0,0,"Hello"])",
     {kX, kY,
      ArgInt("font", "", "0-9 the digit fonts; any other number the character code of a font letter (97 is a)")
          .Outside("a number that names no font (a-j, A-Z) fails the call"),
      ArgInt("hMultiple", "", "horizontal magnification").Refused(1, 9),
      ArgInt("vMultiple", "", "vertical magnification").Refused(1, 9), kRotation,
      ArgIntFlag("bold", "bold letters"), ArgText("text", "the text to draw")}},
    {"PrintVectorFont", 13, 13, [](C& c) {
         // The text is the last argument of the job but the first of the operation. Spacing is
         // read as text because the sign belongs to it: "+0" read as an integer would lose its
         // plus.
         return Done(c.TextAndSymbols().drawVectorFont(c.Text(12), c.Int(0), c.Int(1), c.Text(2), c.Int(3), c.Int(4),
                                                       c.Text(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(8), c.Int(9),
                                                       c.Text(10), c.Int(11))); },
     "Draws a text in one of the printer's scalable fonts.",
     "V x,y,font,width,height,spacing,B or N,R or N,I or N,rotation,alignment,direction,'text'",
     R"([10,20,"U",30,30,"+0",0,0,0,0,"L",0,"Hello"])",
     {kX, kY, ArgText("font", "scalable font letter").OneOf("U K B G J a b"),
      ArgInt("width", "dots", "letter width"), ArgInt("height", "dots", "letter height"),
      ArgText("spacing", "space between letters, written as it stands (for example +0)"),
      ArgIntFlag("bold", "bold letters"), ArgIntFlag("reverse", "white on black"), ArgIntFlag("italic", "slanted letters"),
      kRotation, ArgText("alignment", "L left, R right, C centre").OneOf("L R C"),
      ArgInt("direction", "", "written as it stands; 0 left to right"), ArgText("text", "the text to draw")}},
    {"Print1DBarcode", 9, 9, [](C& c) {
         // Not every argument is treated alike: an unknown type fails the call, whereas the
         // readable text is moved to the nearest limit, so 12 becomes 8 and -1 becomes 0.
         return Done(c.TextAndSymbols().draw1DBarcodeClamped(c.Text(8), c.Int(0), c.Int(1), c.Int(2), c.Int(3),
                                                             c.Int(4), c.Int(5), c.Int(6), c.Int(7))); },
     "Draws a one-dimensional barcode.",
     "B1 x,y,type,narrowWidth,wideWidth,height,rotation,readableText,'data'",
     R"([10,10,1,2,6,80,0,1,"ABC123"])",
     {kX, kY, ArgInt("type", "", kBarcodeTypes).Refused(LinearSymbologies::kFirst, LinearSymbologies::kLast), kNarrowWidth, kWideWidth, kBarHeight,
      kRotationClamped, ArgInt("readableText", "", "the human-readable line: 0 none, 1-8 its place and size").Clamped(0, 8),
      kBarcodeData}},
    {"PrintPDF417", 12, 12, [](C& c) {
         // Values out of range fall back to a default and not to the nearest limit: 100 rows
         // become 30, not 90, and a module width of 1 becomes 3, not 2. A job with odd values thus
         // still prints, but perhaps with a symbol of another shape than expected.
         return Done(c.TextAndSymbols().drawPDF417Clamped(c.Text(11), c.Int(0), c.Int(1), c.Int(2), c.Int(3),
                                                          c.Int(4), c.Int(5), c.Int(6), c.Int(7), c.Int(8), c.Int(9),
                                                          c.Int(10))); },
     "Draws a PDF417 symbol.",
     "B2 x,y,P,maxRows,maxColumns,eccLevel,compression,truncate,readableText,moduleWidth,barHeight,rotation,'data'",
     R"([10,10,30,5,0,0,0,1,3,10,0,"PDF417"])",
     {kX, kY, ArgInt("maxRows", "count", "most rows").Replaced(3, 90, 30),
      ArgInt("maxColumns", "count", "most columns").Replaced(1, 30, 5),
      ArgInt("eccLevel", "", "error correction level").Replaced(0, 8, 0),
      ArgInt("compression", "", "0 text, 1 numeric, 2 binary").Replaced(0, 2, 0),
      ArgInt("truncate", "", "1 leaves out the right row indicators").Noted(0, 1, "any value but 1 becomes 0"),
      ArgInt("readableText", "", "1 prints the data under the symbol").Replaced(0, 1, 1),
      ArgInt("moduleWidth", "dots", "width of a module").Replaced(2, 9, 3),
      ArgInt("barHeight", "dots", "height of a row").Replaced(4, 99, 10), kRotationOr0, kSymbolData}},
    {"PrintQRCode", 7, 7, [](C& c) {
         // Here the data is last in the operation too, so the arguments go through in the job's
         // order. Odd numbers are replaced and do not fail the call: model 3 becomes 2, level 5
         // gives L and module size 0 becomes 4.
         return Done(c.TextAndSymbols().PrintQRCode(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                    c.Text(6))); },
     "Draws a QR Code; its data is sent as UTF-8.", "B2 x,y,Q,model,level,moduleSize,rotation,'data'",
     R"([10,10,2,2,4,0,"https://example.com"])",
     {kX, kY, ArgInt("model", "", "QR Code model 1 or 2").Replaced(1, 2, 2),
      ArgInt("level", "", "error correction: 2 M, 3 Q, 4 H").Noted(2, 4, "any other number gives L"),
      ArgInt("moduleSize", "dots", "size of a module").Outside("0 or below becomes 4"), kRotationOr0, kSymbolData}},
    {"PrintDataMatrix", 6, 6, PrintDataMatrix, "Draws a Data Matrix symbol.",
     "B2 x,y,D,moduleSize,N,rotation,'data'", R"([10,10,4,0,0,"DM"])",
     {kX, kY, ArgInt("moduleSize", "", "module size step").Replaced(1, 4, 4), ArgUnread("unused"), kRotationOr0,
      kSymbolDataUnchecked}},
    {"PrintMaxiCode", 4, 4, [](C& c) {
         // Modes outside 0 to 4 fail the call. A mode that does not read as an integer counts as
         // 0, which is in range, so it is not refused.
         return Done(c.TextAndSymbols().drawMaxiCode(c.Text(3), c.Int(0), c.Int(1), c.Int(2))); },
     "Draws a MaxiCode symbol.", "B2 x,y,M,mode,'data'", R"([10,10,4,"MAXI"])",
     {kX, kY, ArgInt("mode", "", "MaxiCode mode").Refused(0, 4), kSymbolData}},
    {"PrintImageLib", 5, 5, [](C& c) {
         // Uses the same operation as "PrintImageLibWithSize", with kOwnWidth in the place of a
         // width. The context's file folders go along with the path, as in the other two entries
         // that open a file; those three are also the ones that end in true.
         return Done(c.Graphics().drawBitmapFile(c.FileFolders(), c.Text(2), c.Int(0), c.Int(1), CLabelImage::kOwnWidth, c.IntFlag(3),
                                                 c.IntFlag(4))); },
     "Draws a picture file of this computer at its own size as a black-and-white graphic.",
     "LD or LCR graphic", R"([10,10,"/home/me/logo.png",1,1])",
     {kX, kY, kPath, ArgIntFlag("dither", "spread the grey levels (Floyd-Steinberg) rather than cut at a threshold"),
      ArgIntFlag("compressed", "send the graphic run-length encoded (LCR)")},
     true},
    {"PrintImageLibWithSize", 7, 7, [](C& c) {
         // Argument 3 is skipped, so the path and the two flags sit at 4, 5 and 6, against 2, 3
         // and 4 in "PrintImageLib".
         return Done(c.Graphics().drawBitmapFile(c.FileFolders(), c.Text(4), c.Int(0), c.Int(1), c.Int(2), c.IntFlag(5),
                                                 c.IntFlag(6))); },
     "Draws a picture file of this computer scaled to a width as a black-and-white graphic.",
     "LD or LCR graphic", R"([10,10,200,0,"/home/me/logo.png",1,1])",
     {kX, kY, ArgInt("width", "dots", kPictureWidth), ArgUnread("unused"), kPath,
      ArgIntFlag("dither", "spread the grey levels (Floyd-Steinberg) rather than cut at a threshold"),
      ArgIntFlag("compressed", "send the graphic run-length encoded (LCR)")},
     true},
    {"PrintBinaryFile", 1, 1, [](C& c) { return Done(c.Connection().PrintBinaryFile(c.FileFolders(), c.Text(0))); },
     "Sends the bytes of a file of this computer to the printer at once.", "the file's bytes",
     R"(["/home/me/label.prn"])", {kPath}, true},
    {"PrintBlock", 6, 6, [](C& c) {
         // The thickness is always handed over, but only slope and box write it: type 4 with
         // thickness 3 ends the line in B,3, while type 0 ends it in O. An unknown type is drawn
         // as an outline.
         return Done(c.Graphics().drawBlockByNumber(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5))); },
     "Draws a rectangle, a line or erases an area.", "BD x1,y1,x2,y2,type[,thickness]", "[10,10,200,60,4,3]",
     {kX1, kY1, kX2, kY2,
      ArgInt("type", "", "0 outline (O), 1 erase (E), 2 diagonal line (D), 3 slope (S), 4 box (B)").Replaced(0, 4, 0),
      ArgInt("thickness", "dots", "line thickness, for slope and box only")}},
    {"PrintCircle", 4, 4, [](C& c) {
         // Both steps are moved to the nearest limit, unlike the block type above: size 9 becomes
         // 6 and thickness 0 becomes 1.
         return Done(c.Graphics().drawCircleClamped(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); },
     "Draws a circle.", "CD x,y,size,thickness", "[100,100,3,2]",
     {kX, kY, ArgInt("size", "", "circle size step").Clamped(1, 6),
      ArgInt("thickness", "", "line thickness step").Clamped(1, 4)}},
    {"RFIDSetup", 4, 4, [](C& c) {
         // No range applies to these fields, so a field that does not read as an integer is
         // written as 0.
         return Done(c.Settings().RFIDSetup(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); },
     "Sets up the RFID encoder; the four fields are written as they stand.", ">RFS,field1,field2,field3,field4",
     "[0,0,0,0]",
     {ArgInt("field1", "", "first field"), ArgInt("field2", "", "second field"), ArgInt("field3", "", "third field"),
      ArgInt("field4", "", "fourth field")}},
    {"RFIDCalibration", kAny, kAny, [](C& c) { return Done(c.Settings().RFIDCalibration()); },
     "Calibrates the RFID encoder.", ">RFCP", "[]"},
    {"RFIDWrite", 4, 4, [](C& c) {
         // The type number selects a letter: the example [1,0,0,"TAG"] gives >RFW with
         // A,0,0,'TAG'. A type that does not read as an integer counts as 0, lies outside 1 to 3
         // and fails the call, so nothing is written under a guessed type.
         return Done(c.Settings().RFIDWriteByNumber(c.Int(0), c.Int(1), c.Int(2), c.Text(3))); },
     "Writes data to the RFID tag of the label.", ">RFW,type,field2,field3,'data'", R"([1,0,0,"TAG"])",
     {ArgInt("type", "", "1 ASCII (A), 2 hexadecimal (H), 3 U").Refused(1, 3), ArgInt("field2", "", "second field"),
      ArgInt("field3", "", "third field"), ArgText("data", "what the tag receives")}},
    {"RFIDPassword", 4, 4, [](C& c) {
         // All four are read as text, so leading zeros in a string such as "0012" are kept. They
         // share one pair of quotes in the printer line, separated by commas.
         return Done(c.Settings().RFIDPassword(c.Text(0), c.Text(1), c.Text(2), c.Text(3))); },
     "Sets the passwords of the RFID tag.", ">RFZ,'text1,text2,text3,text4'", R"(["0","0","0","0"])",
     {ArgText("text1", "first field"), ArgText("text2", "second field"), ArgText("text3", "third field"),
      ArgText("text4", "fourth field")}},
    {"RFIDLock", 0, 0, [](C& c) { return Done(c.Settings().RFIDLock()); },
     "Locks the RFID tag.", ">RFLK", "[]"},
};
// clang-format on

}  // namespace

// Gives access to the table, which is otherwise private to this source. The caller gets a
// reference to a shared constant object and must not delete it.
const CLabelApiSet& GetOldApiSet()
{
    // Built from the table on the first call and reused afterwards. The language runs this
    // initialisation once, even when several threads make the first call together.
    static const CLabelApiSet set(kTraceName, kOldCalls, false);
    return set;
}
