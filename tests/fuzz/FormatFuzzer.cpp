// Feeds any bytes to the formatter as a format text, with one argument of every kind, in both string
// widths: the output must stay within what the format and the arguments can produce (a directive gives
// at most 255 characters of a number, or one argument's text).
#include <cstddef>
#include <cstdint>
#include <string>

#include "XStringA.h"
#include "XStringW.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string format(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
    const XStringA string("string object");
    const char* const text = "c text";
    constexpr std::size_t kLongestPiece = 255;

    XStringA narrow;
    narrow.Format(format.c_str(), 42, -7, 3.5, 1e300, text, string, 'x', static_cast<const char*>(nullptr));
    if (static_cast<std::size_t>(narrow.GetLength()) > format.size() * kLongestPiece) __builtin_trap();

    std::u16string wideFormat;
    for (unsigned char c : format) wideFormat += static_cast<char16_t>(c);
    XStringW wide;
    wide.Format(wideFormat.c_str(), 42, 2.5, u"wide text", XStringW(u"wide string"),
                static_cast<char16_t>(0x263A));
    if (static_cast<std::size_t>(wide.GetLength()) > wideFormat.size() * kLongestPiece) __builtin_trap();
    return 0;
}
