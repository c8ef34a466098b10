// The one table of one-dimensional bar code types: the number a job gives draw1DBarcode is the number
// the driver writes into the command line ("B1x,y,type,..."), and the preview draws that same number.
// The driver's call tables, the API reference and the preview all read it. Constants; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace LinearSymbologies {

// The types in their numbers' order: the position in kNames is the type number.
enum class Type {
    kCode39,
    kCode128,
    kInterleaved2of5,
    kCodabar,
    kCode93,
    kUpcA,
    kUpcE,
    kEan13,
    kEan8,
    kGs1_128,
    kCode11,
    kPlanet,
    kIndustrial2of5,
    kStandard2of5,
    kLogmars,
    kUpcEanAddOn,
    kPostnet,
};

inline constexpr std::array<std::string_view, 17> kNames = {
    "Code 39",
    "Code 128",
    "Interleaved 2 of 5",
    "Codabar",
    "Code 93",
    "UPC-A",
    "UPC-E",
    "EAN-13",
    "EAN-8",
    "GS1-128",
    "Code 11",
    "Planet",
    "Industrial 2 of 5",
    "Standard 2 of 5",
    "LOGMARS",
    "UPC/EAN add-on",
    "Postnet",
};
static_assert(static_cast<std::size_t>(Type::kPostnet) + 1 == kNames.size());

inline constexpr int kFirst = 0;
inline constexpr int kLast = static_cast<int>(kNames.size()) - 1;

namespace Detail {

inline constexpr std::string_view kPrefix = "symbology: ";

// "symbology: 0 Code 39, 1 Code 128, ..." written into out when it is given; returns the length.
constexpr std::size_t WriteList(char* out)
{
    std::size_t n = 0;
    const auto put = [&](char ch) {
        if (out != nullptr) out[n] = ch;
        ++n;
    };
    for (const char ch : kPrefix) put(ch);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (i > 0) put(','), put(' ');
        if (i >= 10) put(static_cast<char>('0' + i / 10));
        put(static_cast<char>('0' + i % 10));
        put(' ');
        for (const char ch : kNames[i]) put(ch);
    }
    return n;
}

constexpr std::array<char, WriteList(nullptr) + 1> MakeList()
{
    std::array<char, WriteList(nullptr) + 1> text{};
    WriteList(text.data());
    return text;
}

inline constexpr auto kList = MakeList();

}  // namespace Detail

// "symbology: 0 Code 39, 1 Code 128, ..., 16 Postnet", the words the call tables give the type argument.
inline constexpr const char* kAbout = Detail::kList.data();

}  // namespace LinearSymbologies
