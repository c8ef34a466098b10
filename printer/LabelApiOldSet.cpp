// The first API set: the calls of jobs that carry an integer "mode". Arguments come position first,
// flags are integers (set when not 0), and an argument that does not read as its kind counts as 0 or as
// the empty text and reaches the operation, whose own checks apply.
#include <algorithm>
#include <vector>

#include "CLabelApiContext.h"
#include "CLabelApiSet.h"
#include "CLabelImage.h"
#include "CLabelPrinter.h"
#include "LabelStatus.h"
#include "LabelValueRules.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

using C = CLabelApiContext;
using R = LabelCallOutcome;
constexpr int kAny = LabelApiCall::kAnyCount;
constexpr const char* kTraceName = "CLabelPrinterController::CallOldAPI";

// "ReadStatus": the time-out used for 0 or a negative one, the longest one (a job must not hold its
// printer for days), and the most codes one call collects.
constexpr int kDefaultReadTimeout = 5000;
constexpr int kMaxReadTimeout = 60000;
constexpr int kMaxStatusCodes = 1024;
constexpr unsigned kReadStatusPause = 100;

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
    const int nTimeout = nAsked <= 0 ? kDefaultReadTimeout : std::min(nAsked, kMaxReadTimeout);
    if (nTimeout != nAsked) {
        TRACE(kTraceName, "timeout change(%d => %d) in %@ of (RequestId=%d, ResponseId=%@)", nAsked, nTimeout,
              c.Function().strName, c.GetRequestId(), c.GetResponseId());
    }
    std::vector<int> codes(static_cast<std::size_t>(std::clamp(c.Int(1), 1, kMaxStatusCodes)),
                           LabelStatus::kNothingWaiting);

    const std::int64_t nStart = GetTickCountMs();
    std::size_t nFilled = 0;
    int nLast = LabelStatus::kNothingWaiting;
    for (;;) {
        nLast = c.Printer().ReadStatus();
        if (nLast != LabelStatus::kNothingWaiting) {
            codes[nFilled++] = nLast;
            if (nLast != LabelStatus::kNoError) break;
        }
        if (nFilled == codes.size()) break;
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
    for (int nCode : codes) readText.AppendFormat("%d, ", nCode);
    readText = readText.Left(readText.GetLength() - 2);
    c.SetReadText(readText);
    TRACE(kTraceName, "nReadStatus=%@ of (RequestId=%d, ResponseId=%@)", readText, c.GetRequestId(),
          c.GetResponseId());
    if (nLast == LabelStatus::kNoError) return R::kDone;
    TRACE_ERROR(kTraceName, "%@ in %@ of (RequestId=%d, ResponseId=%@)",
                XStringA(LabelStatus::GetText(nLast)), c.Function().strName, c.GetRequestId(),
                c.GetResponseId());
    return R::kFailed;
}

R PrintTrueFontLib(C& c)
{
    const XStringA text = c.Text(8);
    if (text.IsEmpty()) return R::kDone;
    return Done(c.Printer().PrintTrueFontLib(text, c.Int(0), c.Int(1), c.Text(2), c.Int(3), c.Int(4),
                                             c.IntFlag(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(9)));
}

R PrintDataMatrix(C& c)
{
    const int nSize = c.Int(2);
    const int nRotation = c.Int(4);
    return Done(c.Printer().drawDataMatrix(c.Text(5), c.Int(0), c.Int(1),
                                           LabelValueRules::InRange(nSize, 1, 4) ? nSize : 4,
                                           LabelValueRules::InRange(nRotation, 0, 3) ? nRotation : 0));
}

// clang-format off
const LabelApiCall kOldCalls[] = {
    {"DirectPrintData", kAny, kAny, "t-", [](C& c) { return Done(c.Printer().DirectDrawText(c.Text(0), true)); }},
    {"checkStatus", kAny, kAny, "", CheckStatus},
    {"Connect", kAny, kAny, "", [](C&) { return R::kDone; }},
    {"Disconnect", kAny, kAny, "", [](C&) { return R::kDone; }},
    {"PrintTrueFontLib", 10, 10, "iitiiiiiti", PrintTrueFontLib},
    {"PrintTrueFont", 10, 10, "iitiiiiiti", [](C& c) {
         return Done(c.Printer().PrintTrueFont(c.Text(8), c.Int(0), c.Int(1), c.Text(2), c.Int(3), c.Int(4),
                                               c.IntFlag(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(9))); }},
    {"Prints", 2, 2, "ii", [](C& c) { return Done(c.Printer().PrintBuffer(c.Int(0), c.Int(1))); }},
    {"ClearBuffer", 0, 0, "", [](C& c) { return Done(c.Printer().ClearBuffer()); }},
    {"ReadStatus", 2, 2, "ii", ReadStatus},
    {"SetConfigOfPrinter", 6, 6, "iiibib", [](C& c) {
         return Done(c.Printer().SetConfigOfPrinter(c.Int(0), c.Int(1), c.Int(2), c.Flag(3) ? 1 : 0, c.Int(4),
                                                    c.Flag(5) ? 1 : 0)); }},
    {"SetConfigOfPrinterII", 5, 5, "iiibi", [](C& c) {
         return Done(c.Printer().SetConfigOfPrinterII(c.Int(0), c.Int(1), c.Int(2), c.Flag(3) ? 1 : 0, c.Int(4))); }},
    {"SetPaper", 7, 7, "iiiiiii", [](C& c) {
         return Done(c.Printer().SetPaper(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Int(6))); }},
    {"SetPaperII", 5, 5, "iiiii", [](C& c) {
         return Done(c.Printer().SetPaperII(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4))); }},
    {"PrintDirect", 2, 2, "ti", [](C& c) { return Done(c.Printer().DirectDrawText(c.Text(0), c.IntFlag(1))); }},
    {"PrintDeviceFont", 8, 8, "iiiiiiit", [](C& c) {
         return Done(c.Printer().drawDeviceFontByNumber(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5),
                                                        c.IntFlag(6), c.Text(7))); }},
    {"PrintVectorFont", 13, 13, "iitiitiiiitit", [](C& c) {
         return Done(c.Printer().drawVectorFont(c.Text(12), c.Int(0), c.Int(1), c.Text(2), c.Int(3), c.Int(4),
                                                c.Text(5), c.IntFlag(6), c.IntFlag(7), c.IntFlag(8), c.Int(9),
                                                c.Text(10), c.Int(11))); }},
    {"Print1DBarcode", 9, 9, "iiiiiiiit", [](C& c) {
         return Done(c.Printer().draw1DBarcodeClamped(c.Text(8), c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4),
                                                      c.Int(5), c.Int(6), c.Int(7))); }},
    {"PrintPDF417", 12, 12, "iiiiiiiiiiit", [](C& c) {
         return Done(c.Printer().drawPDF417Clamped(c.Text(11), c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4),
                                                   c.Int(5), c.Int(6), c.Int(7), c.Int(8), c.Int(9), c.Int(10))); }},
    {"PrintQRCode", 7, 7, "iiiiiit", [](C& c) {
         return Done(c.Printer().PrintQRCode(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5), c.Text(6))); }},
    {"PrintDataMatrix", 6, 6, "iiiiit", PrintDataMatrix},
    {"PrintMaxiCode", 4, 4, "iiit", [](C& c) {
         return Done(c.Printer().drawMaxiCode(c.Text(3), c.Int(0), c.Int(1), c.Int(2))); }},
    {"PrintImageLib", 5, 5, "iitii", [](C& c) {
         return Done(c.Printer().drawBitmapFile(c.Text(2), c.Int(0), c.Int(1), CLabelImage::kOwnWidth,
                                                c.IntFlag(3), c.IntFlag(4))); }},
    {"PrintImageLibWithSize", 7, 7, "iiiitii", [](C& c) {
         return Done(c.Printer().drawBitmapFile(c.Text(4), c.Int(0), c.Int(1), c.Int(2), c.IntFlag(5),
                                                c.IntFlag(6))); }},
    {"PrintBinaryFile", 1, 1, "t", [](C& c) { return Done(c.Printer().PrintBinaryFile(c.Text(0))); }},
    {"PrintBlock", 6, 6, "iiiiii", [](C& c) {
         return Done(c.Printer().drawBlockByNumber(c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4), c.Int(5))); }},
    {"PrintCircle", 4, 4, "iiii", [](C& c) {
         return Done(c.Printer().drawCircleClamped(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); }},
    {"RFIDSetup", 4, 4, "iiii", [](C& c) {
         return Done(c.Printer().RFIDSetup(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); }},
    {"RFIDCalibration", kAny, kAny, "", [](C& c) { return Done(c.Printer().RFIDCalibration()); }},
    {"RFIDWrite", 4, 4, "iiit", [](C& c) {
         return Done(c.Printer().RFIDWriteByNumber(c.Int(0), c.Int(1), c.Int(2), c.Text(3))); }},
    {"RFIDPassword", 4, 4, "tttt", [](C& c) {
         return Done(c.Printer().RFIDPassword(c.Text(0), c.Text(1), c.Text(2), c.Text(3))); }},
    {"RFIDLock", 0, 0, "", [](C& c) { return Done(c.Printer().RFIDLock()); }},
};
// clang-format on

}  // namespace

const CLabelApiSet& GetOldApiSet()
{
    static const CLabelApiSet set(kTraceName, kOldCalls, false);
    return set;
}
