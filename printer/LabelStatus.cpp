// The texts of the status codes and the reading of the printer's status byte.
#include "LabelStatus.h"

namespace LabelStatus {

const char* GetText(int nCode)
{
    switch (nCode) {
        case kNoError:
            return "No Error";
        case kPaperEmpty:
            return "Paper Empty";
        case kCoverOpen:
            return "Cover Open";
        case kCutterJammed:
            return "Cutter jammed";
        case kHeadOverheat:
            return "Thermal Head(TPH) overheat";
        case kGapDetection:
            return "Gap detection Error (Auto-sensing failure)";
        case kRibbonEnd:
            return "Ribbon End";
        case kPortOpenError:
            return "Port open error";
        case kUnknownModel:
            return "Unknown (or Not supported) printer name";
        default:
            return "Unknown error";
    }
}

int FromByte(unsigned char byStatus, bool bLabelClass)
{
    // Bits 0x02, 0x04 and 0x20 mean other things on the mobile label printers.
    switch (byStatus) {
        case 0x00:
            return kNoError;
        case 0x02:
            return bLabelClass ? kUnknownError : kWaitingPaperOut;
        case 0x04:
            return bLabelClass ? kRibbonEnd : kBoardOverheat;
        case 0x08:
            return kGapDetection;
        case 0x10:
            return kHeadOverheat;
        case 0x20:
            return bLabelClass ? kCutterJammed : kMotorOverheat;
        case 0x40:
            return kCoverOpen;
        case 0x80:
            return kPaperEmpty;
        default:
            return kUnknownError;
    }
}

}  // namespace LabelStatus
