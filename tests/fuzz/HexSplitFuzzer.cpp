// Drives the hex decoders, Split and the tokenizer with texts and delimiters taken from the input. The
// first byte picks the Split flags and how many of the following bytes are delimiters; the rest is the
// text. Besides the sanitizers, a few properties that must always hold are checked.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CZPNTokenizer.h"
#include "HexText.h"
#include "XStringA.h"

namespace {

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void FuzzHex(const XStringA& text)
{
    std::vector<unsigned char> bytes;
    const int written = text.HexToBytes(bytes);
    if (!text.IsHex()) {
        Check(written == 0 && bytes.empty());
    } else {
        Check(written == (text.GetLength() + 1) / 2);
        Check(bytes.size() >= static_cast<std::size_t>(written));
    }
    // Hex written by hand: what decodes holds exactly the digit pairs of the text, in order.
    std::vector<unsigned char> decoded;
    if (DecodeHexText(text, decoded)) {
        std::string digits;
        for (int i = 0; i < text.GetLength(); ++i) {
            if (std::isxdigit(static_cast<unsigned char>(text.GetBuffer()[i]))) digits += text.GetBuffer()[i];
        }
        Check(decoded.size() * 2 == digits.size());
        for (std::size_t i = 0; i < decoded.size(); ++i)
            Check(decoded[i] == std::stoi(digits.substr(i * 2, 2), nullptr, 16));
    } else {
        Check(decoded.empty());
    }
    unsigned char pair[2] = {0xEE, 0xEE};
    const int few = text.HexToByte(pair, static_cast<int>(sizeof(pair)));
    Check(few >= 0 && few <= 2);
}

void FuzzSplit(const XStringA& text, const char* delimiters, bool skipEmpty, bool keepDelimiter)
{
    const XStringAList tokens = text.Split(delimiters, skipEmpty, keepDelimiter);
    std::string joined;
    for (int i = 0; i < tokens.GetCount(); ++i) {
        const XStringA token = tokens.GetAt(i);
        // (An empty delimiter set yields the whole text as it is, even when that is empty.)
        if (skipEmpty && *delimiters != 0) Check(!token.IsEmpty());
        joined += token.GetBuffer();
    }
    // Keeping every delimiter and every token loses nothing of the text.
    if (keepDelimiter && !skipEmpty) Check(joined == text.GetBuffer());
}

void FuzzTokenizer(const XStringA& text, const char* delimiters)
{
    CZPNTokenizer tokenizer(delimiters, text.GetBuffer());
    XStringA token;
    XStringA rest;
    int rounds = 0;
    while (tokenizer.NextToken(token)) {
        Check(!token.IsEmpty() && token.GetLength() <= text.GetLength());
        for (const char* d = delimiters; *d != 0; ++d) Check(token.Find(std::string(1, *d).c_str()) < 0);
        Check(tokenizer.GetRemainder(rest) && rest.GetLength() < text.GetLength());
        Check(++rounds <= text.GetLength());
    }
    Check(token.IsEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1 << 16) return 0;
    const std::uint8_t control = data[0];
    const bool skipEmpty = (control & 1) != 0;
    const bool keepDelimiter = (control & 2) != 0;
    std::size_t delimiterCount = (control >> 2) & 3;
    if (delimiterCount > size - 1) delimiterCount = size - 1;

    // Delimiters are C texts, so a zero byte ends them early.
    const std::string delimiters(reinterpret_cast<const char*>(data + 1), delimiterCount);
    const std::string rest(reinterpret_cast<const char*>(data + 1 + delimiterCount),
                           size - 1 - delimiterCount);
    const XStringA text(rest.c_str());

    FuzzHex(text);
    FuzzSplit(text, delimiters.c_str(), skipEmpty, keepDelimiter);
    FuzzTokenizer(text, delimiters.c_str());
    return 0;
}
