// The status codes of a label printer (answers of the status query, failures of a connection) and the
// texts shown and traced for them. Safe from any thread.
#pragma once

namespace LabelStatus {

inline constexpr int kNoError = 0;
inline constexpr int kPaperEmpty = 1;
inline constexpr int kCoverOpen = 2;
inline constexpr int kCutterJammed = 3;
inline constexpr int kHeadOverheat = 4;
inline constexpr int kGapDetection = 5;
inline constexpr int kRibbonEnd = 6;
inline constexpr int kMotorOverheat = 10;    // mobile label printers
inline constexpr int kBoardOverheat = 11;    // mobile label printers
inline constexpr int kWaitingPaperOut = 12;  // mobile label printers
inline constexpr int kPortOpenError = 71;
inline constexpr int kUnknownModel = 72;
inline constexpr int kUnknownError = 99;
inline constexpr int kNothingWaiting = 100;  // ReadStatus only

// The text of a code: "No Error", "Paper Empty", ...; "Unknown error" for every code without its own.
const char* GetText(int nCode);
// The code of a status byte: bLabelClass chooses the label printer reading (class 1), else the reading
// of every other class. Exactly one bit set, or none, is understood; anything else gives 99.
int FromByte(unsigned char byStatus, bool bLabelClass);

}  // namespace LabelStatus
