// Feeds any bytes to the print job parser as a request body (which runs the JSON repair pass and every
// lookup), then reads every accessor and every argument of every call the job holds. It also checks that
// reading an object member in place gives what the trip through its text gives.
#include <cstddef>
#include <cstdint>

#include "CWebPrintData.h"
#include "CZPNJson.h"

namespace {

// The first member of an object read in place must equal the first member of the object's text parsed
// as a document of its own.
void CheckInPlaceReading(const CZPNJson& document, const XStringAList& names)
{
    for (int i = 0; i < names.GetCount(); ++i) {
        const XStringA name = names.GetAt(i);
        XStringA memberName;
        XStringA memberText;
        if (!document.ReadFirstMember(name.GetBuffer(), memberName, memberText)) continue;
        CZPNJson entry;
        if (!entry.Parse(document.GetString(name.GetBuffer()).GetBuffer())) __builtin_trap();
        const XStringAList keys = entry.GetKeys("");
        const XStringA expectedName = keys.GetCount() > 0 ? keys.GetAt(0) : XStringA();
        const XStringA expectedText =
            keys.GetCount() > 0 ? entry.GetString(expectedName.GetBuffer()) : XStringA();
        if (!memberName.Equals(expectedName) || !memberText.Equals(expectedText)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XStringA body;
    body.Append(data, static_cast<int>(size > 1 << 20 ? 1 << 20 : size));
    CZPNJson document;
    if (document.Parse(body.GetBuffer())) {
        CheckInPlaceReading(document, document.GetKeys(""));
        CheckInPlaceReading(document, document.GetKeys("functions"));
    }
    const auto job = CWebPrintData::Create("Printer1", body);
    if (job == nullptr) return 0;

    // Unsigned, so that adding up whatever the job holds cannot overflow.
    volatile unsigned sink =
        static_cast<unsigned>(job->GetMode()) + static_cast<unsigned>(job->GetRequestId());
    sink = sink + (job->IsModeSet() ? 1u : 0u) + static_cast<unsigned>(job->GetDeviceName().GetLength());
    if (job->GetResponseId().GetLength() != 8) __builtin_trap();
    const int count = job->GetFunctionCount();
    for (int i = -1; i <= count; ++i) {
        const ApiFunctionInfo* call = job->GetFunction(i);
        if ((call == nullptr) != (i < 0 || i == count)) __builtin_trap();
        if (call == nullptr) continue;
        sink = sink + static_cast<unsigned>(call->strName.GetLength());
        const int params = call->GetParamCount();
        for (int p = -1; p <= params; ++p) {
            bool flag = false;
            int number = 0;
            XStringA text;
            const bool inside = p >= 0 && p < params;
            if (call->GetParamString(p, text) != inside) __builtin_trap();
            sink = sink + static_cast<unsigned>(text.GetLength()) + (call->GetParamBool(p, flag) ? 1u : 0u) +
                   (flag ? 1u : 0u);
            sink = sink + static_cast<unsigned>(call->GetParamInt(p, number) ? number : 0);
        }
    }
    // Every call filled from the first rows: a filled call keeps its argument count, and its copies.
    const CJobRows& rows = job->GetRows();
    for (int row = 0; row < rows.GetRowCount() && row < 64; ++row) {
        int copies = 0;
        XStringA why;
        if (rows.GetCopies(row, copies, why) && (copies < 1 || copies > CJobRows::kMaxCopies))
            __builtin_trap();
        for (int i = 0; i < count; ++i) {
            ApiFunctionInfo filled;
            const ApiFunctionInfo& call = *job->GetFunction(i);
            if (!rows.Fill(call, row, 2, filled, why)) continue;
            if (filled.GetParamCount() != call.GetParamCount() || filled.nCopies != 2) __builtin_trap();
        }
    }
    (void)sink;
    return 0;
}
