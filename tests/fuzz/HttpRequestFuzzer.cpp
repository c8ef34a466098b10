// Feeds any bytes to the HTTP request parser, whole and then cut into pieces whose sizes come from the
// input's first bytes: the outcome, and every part of a complete request, must not depend on the cuts.
#include <cstddef>
#include <cstdint>

#include "XHttpRequest.h"

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    // The first two bytes choose the cuts; the rest is what the client sent.
    std::uint32_t seed = static_cast<std::uint32_t>(data[0]) << 8 | data[1];
    const char* bytes = reinterpret_cast<const char*>(data + 2);
    const int length = static_cast<int>(size - 2);

    XHttpRequest whole;
    const HttpParse expected = whole.Append(bytes, length);
    XStringA text;
    text.Append(bytes, length);
    XHttpRequest again;
    Check(again.Parse(text) == (expected == HttpParse::kComplete));

    XHttpRequest pieces;
    HttpParse outcome = HttpParse::kIncomplete;
    for (int at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const int piece = 1 + static_cast<int>((seed >> 16) % 97);
        const int count = piece < length - at ? piece : length - at;
        outcome = pieces.Append(bytes + at, count);
        at += count;
    }
    Check(outcome == expected);
    if (expected != HttpParse::kComplete) return 0;
    Check(pieces.GetMethod() == whole.GetMethod());
    Check(pieces.GetURL() == whole.GetURL());
    Check(pieces.GetQuery() == whole.GetQuery());
    Check(pieces.GetVersion() == whole.GetVersion());
    Check(pieces.GetHost() == whole.GetHost());
    Check(pieces.GetContentLength() == whole.GetContentLength());
    Check(pieces.GetBody().GetLength() == whole.GetContentLength());
    Check(pieces.GetBody() == whole.GetBody());
    Check(pieces.GetHeaders() == whole.GetHeaders());
    return 0;
}
