// Drives the label preview's interpreter with any bytes, fed in pieces whose sizes the first byte
// chooses, and draws whatever labels they print and the one left pending. Besides the sanitizers,
// properties that must always hold are checked: every label lies within the model's widest print line
// and the longest label length, and the problem lists stay bounded.
#include <cstddef>
#include <cstdint>

#include "CLabelInterpreter.h"

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void CheckLabel(const PreviewLabel& label, const PreviewModel& model)
{
    Check(label.picture.GetWidth() <= model.nMaxWidth);
    Check(label.picture.GetHeight() <= LabelSettings::kMaxLength);
    Check(label.problems.GetLines().size() <= static_cast<std::size_t>(CProblemList::kMaxProblems) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 1 || nSize > (1u << 16)) return 0;
    const std::size_t nPiece = 1 + pData[0] % 64;
    const PreviewModel model;
    int nLabels = 0;
    CLabelInterpreter interpreter(model, [&](PreviewLabel& label) {
        CheckLabel(label, model);
        ++nLabels;
    });
    for (std::size_t i = 1; i < nSize; i += nPiece) interpreter.Feed(pData + i, std::min(nPiece, nSize - i));
    interpreter.Finish();
    Check(nLabels == interpreter.GetPrintedCount());
    CheckLabel(interpreter.RenderPending(), model);
    return 0;
}
