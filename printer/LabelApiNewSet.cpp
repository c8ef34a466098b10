// The second API set: the calls of jobs without an integer "mode". Arguments come data or text first,
// flags read as "0", "1", "true" or "false", and an argument that does not read as its kind fails the
// call before anything is drawn. Where the first set clamps or defaults a value, this set refuses it.
#include <vector>

#include "CLabelApiContext.h"
#include "CLabelApiSet.h"
#include "CLabelPrinter.h"
#include "CZPNTokenizer.h"
#include "HexText.h"
#include "SecureWipe.h"

namespace {

using C = CLabelApiContext;
using R = LabelCallOutcome;
constexpr int kAny = LabelApiCall::kAnyCount;
constexpr int kMaxCharacterSet = 10;

// A status error is shown to the user; the call fails without a trace of its own.
R CheckLabelStatus(C& c)
{
    return c.CheckStatusShowingErrors() ? R::kDone : R::kFailedQuietly;
}

// Hexadecimal text, spaces allowed, written at once as the bytes it stands for, ahead of the buffered
// lines. Text that is not hex writes nothing and fails quietly; text of spaces only writes no byte.
R DirectDrawHex(C& c)
{
    std::vector<unsigned char> bytes;
    if (!DecodeHexText(c.Text(0), bytes)) return R::kFailedQuietly;
    const int nCount = static_cast<int>(bytes.size());
    const int nWritten = c.Printer().Write(bytes.data(), nCount);
    SecureWipe(bytes.data(), bytes.size());
    return Done(nWritten == nCount);
}

R SetCharacterset(C& c)
{
    const int nSecond = c.Int(0);
    if (nSecond < 0 || nSecond > kMaxCharacterSet) return R::kFailedQuietly;
    return Done(c.Printer().setCharacterset(c.Int(1), nSecond));
}

// The image comes as a data URL: the head up to the first comma (after any leading commas) is dropped
// and the rest is the Base64 text. Without a comma nothing is left, and the drawing fails.
R DrawBitmap(C& c)
{
    CZPNTokenizer tokens(",", c.Text(0).GetBuffer());
    XStringA head;
    XStringA base64;
    if (tokens.NextToken(head)) tokens.GetRemainder(base64);
    return Done(c.Printer().drawBitmap(base64, c.Int(1), c.Int(2), c.Int(3), c.Flag(4)));
}

R SetBackFeedOption(C& c)
{
    return Done(c.Printer().setBackFeedOption(c.Int(0), c.GetCount() == 2 ? c.Int(1) : 0));
}

// clang-format off
const LabelApiCall kNewCalls[] = {
    {"checkLabelStatus", kAny, kAny, "", CheckLabelStatus},
    {"clearBuffer", 0, 0, "", [](C& c) { return Done(c.Printer().ClearBuffer()); }},
    {"printBuffer", 0, 0, "", [](C& c) { return Done(c.Printer().PrintBuffer(1, 1)); }},
    {"directDrawText", 1, 1, "t", [](C& c) { return Done(c.Printer().DirectDrawText(c.Text(0), true)); }},
    {"directDrawHex", 1, 1, "t", DirectDrawHex},
    {"setCharacterset", 2, 2, "ii", SetCharacterset},
    {"drawDeviceFont", 10, 10, "tiitiiibbi", [](C& c) {
         return Done(c.Printer().drawDeviceFont(c.Text(0), c.Int(1), c.Int(2), c.Text(3), c.Int(4), c.Int(5),
                                                c.Int(6), c.Flag(7), c.Flag(8), c.Int(9))); }},
    {"drawVectorFont", 13, 13, "tiitiibbbiib-", [](C& c) {
         return Done(c.Printer().drawVectorFontByNumber(c.Text(0), c.Int(1), c.Int(2), c.Text(3), c.Int(4),
                                                        c.Int(5), "0", c.Flag(6), c.Flag(7), c.Flag(8), c.Int(9),
                                                        c.Int(10), c.Flag(11) ? 1 : 0)); }},
    {"drawTrueTypeFont", 10, 10, "tiitiibbbb", [](C& c) {
         return Done(c.Printer().drawTrueTypeFont(c.Text(0), c.Int(1), c.Int(2), c.Text(3), c.Int(4), c.Int(5),
                                                  c.Flag(6), c.Flag(7), c.Flag(8), c.Flag(9), 0)); }},
    {"draw1DBarcode", 9, 9, "tiiiiiiii", [](C& c) {
         return Done(c.Printer().draw1DBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                               c.Int(6), c.Int(7), c.Int(8))); }},
    {"drawMaxiCode", 4, 4, "tiii", [](C& c) {
         return Done(c.Printer().drawMaxiCode(c.Text(0), c.Int(1), c.Int(2), c.Int(3))); }},
    {"drawPDF417", 12, 12, "tiiiiiibiiii", [](C& c) {
         return Done(c.Printer().drawPDF417(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6),
                                            c.Flag(7) ? 1 : 0, c.Int(8), c.Int(9), c.Int(10), c.Int(11))); }},
    {"drawQRCode", 7, 7, "tiiitii", [](C& c) {
         return Done(c.Printer().drawQRCode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Text(4), c.Int(5),
                                            c.Int(6))); }},
    {"drawDataMatrix", 5, 5, "tiiii", [](C& c) {
         return Done(c.Printer().drawDataMatrix(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4))); }},
    {"drawAztec", 10, 10, "tiiibibiii", [](C& c) {
         return Done(c.Printer().drawAztec(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4), c.Int(5), c.Flag(6),
                                           c.Int(7), c.Int(8), c.Int(9))); }},
    {"drawCode49", 9, 9, "tiiiiiiii", [](C& c) {
         return Done(c.Printer().drawCode49(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6),
                                            c.Int(7), c.Int(8))); }},
    {"drawCODABLOCK", 11, 11, "tiiiiibiti-", [](C& c) {
         return Done(c.Printer().drawCODABLOCK(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                               c.Flag(6), c.Int(7), c.Text(8), c.Int(9))); }},
    {"drawMicroPDF", 7, 7, "tiiiiii", [](C& c) {
         return Done(c.Printer().drawMicroPDF(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                              c.Int(6))); }},
    {"drawIMB", 5, 5, "tiiib", [](C& c) {
         return Done(c.Printer().drawIMB(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4))); }},
    {"drawMSIBarcode", 10, 10, "tiiiiiibii", [](C& c) {
         return Done(c.Printer().drawMSIBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                c.Int(6), c.Flag(7), c.Int(8), c.Int(9))); }},
    {"drawPlesseyBarcode", 9, 9, "tiiiiibii", [](C& c) {
         return Done(c.Printer().drawPlesseyBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                    c.Flag(6), c.Int(7), c.Int(8))); }},
    {"drawTLC39Barcode", 9, 9, "tiiiiiiii", [](C& c) {
         return Done(c.Printer().drawTLC39Barcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                  c.Int(6), c.Int(7), c.Int(8))); }},
    {"drawRSSBarcode", 9, 9, "tiiiiiiii", [](C& c) {
         return Done(c.Printer().drawRSSBarcode(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                c.Int(6), c.Int(7), c.Int(8))); }},
    {"drawBitmap", 5, 5, "tiiib", DrawBitmap},
    {"drawBitmapFile", 5, 5, "tiiib", [](C& c) {
         return Done(c.Printer().drawBitmapFile(c.Text(0), c.Int(1), c.Int(2), c.Int(3), c.Flag(4), true)); }},
    {"setPrintingType", 1, 1, "t", [](C& c) { return Done(c.Printer().setPrintingType(c.Text(0))); }},
    {"setMargin", 2, 2, "ii", [](C& c) { return Done(c.Printer().setMargin(c.Int(0), c.Int(1))); }},
    {"setBackFeedOption", 1, 2, "ii", SetBackFeedOption},
    {"setLength", 4, 4, "iiti", [](C& c) {
         return Done(c.Printer().setLength(c.Int(0), c.Int(1), c.Text(2), c.Int(3))); }},
    {"setWidth", 1, 1, "i", [](C& c) { return Done(c.Printer().setWidth(c.Int(0))); }},
    {"setSpeed", 1, 1, "i", [](C& c) { return Done(c.Printer().setSpeed(c.Int(0))); }},
    {"setDensity", 1, 1, "i", [](C& c) { return Done(c.Printer().setDensity(c.Int(0))); }},
    {"setOrientation", 1, 1, "t", [](C& c) { return Done(c.Printer().setOrientation(c.Text(0))); }},
    {"setOffset", 1, 1, "i", [](C& c) { return Done(c.Printer().setOffset(c.Int(0))); }},
    {"setTearoffPosition", 1, 1, "i", [](C& c) { return Done(c.Printer().setTearoffPosition(c.Int(0))); }},
    {"setAutoCutter", 2, 2, "bi", [](C& c) {
         return Done(c.Printer().setAutoCutter(c.Flag(0) ? 1 : 0, c.Int(1))); }},
    {"drawCircle", 4, 4, "iiii", [](C& c) {
         return Done(c.Printer().drawCircle(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); }},
    {"drawBlock", 6, 6, "iiiiti", [](C& c) {
         return Done(c.Printer().drawBlock(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Text(4), c.Int(5))); }},
};
// clang-format on

}  // namespace

const CLabelApiSet& GetNewApiSet()
{
    static const CLabelApiSet set("CLabelPrinterController::CallNewAPI", kNewCalls, true);
    return set;
}
