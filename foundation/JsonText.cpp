/*
 * Turns plain text into JSON string literals and finished JSON into pure ASCII. JsonQuote walks
 * the bytes and copies a multi-byte sequence only once Utf8SequenceLength accepts it.
 * JsonAsciiOnly decodes to UTF-16 and escapes the units from 0x80 up, leaving existing quotes and
 * escapes as they are.
 */
#include "JsonText.h"

#include <memory>

#include "TextConversion.h"

namespace {

// The length of the valid UTF-8 sequence at p (at most nLeft bytes), or 0 when it is not one.
int Utf8SequenceLength(const unsigned char* p, int nLeft)
{
    const unsigned char lead = p[0];
    int nLength = 0;
    unsigned int nLowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        nLength = 2;
        nLowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        nLength = 3;
        nLowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        nLength = 4;
        nLowest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
    if (nLength > nLeft) return 0;
    // The mask keeps the lead byte's payload bits: for C3 A9 it is 0x1F, giving 3, and the loop
    // then makes 0xE9.
    unsigned int code = lead & (0xFFu >> (nLength + 1));
    for (int i = 1; i < nLength; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not valid.
    if (code < nLowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return nLength;
}

}  // namespace

XStringA JsonQuote(const XStringA& text)
{
    XStringA out("\"");
    const auto* p = reinterpret_cast<const unsigned char*>(text.GetBuffer());
    const int nLength = text.GetLength();
    for (int i = 0; i < nLength;) {
        const unsigned char c = p[i];
        if (c == '"' || c == '\\') {
            out += c == '"' ? "\\\"" : "\\\\";
            ++i;
        } else if (c < 0x20) {
            out.AppendFormat("\\u%04x", c);
            ++i;
        } else if (c < 0x80) {
            out.AppendChar(static_cast<char>(c));
            ++i;
        } else if (const int nSequence = Utf8SequenceLength(p + i, nLength - i); nSequence > 0) {
            out.Append(p + i, nSequence);
            i += nSequence;
        } else {
            // Only one byte is skipped, so a valid character right after a bad byte survives; a
            // text ending in E2 82 gets two replacements.
            out += "\\ufffd";
            ++i;
        }
    }
    out += "\"";
    return out;
}

XStringA JsonAsciiOnly(const XStringA& json)
{
    if (IsAsciiText(json.GetBuffer(), json.GetLength())) return json;
    std::unique_ptr<char16_t[]> wide;
    const int nLength = DecodeText(json.GetBuffer(), json.GetLength(), CodePage::Utf8, wide);
    XStringA out;
    for (int i = 0; i < nLength; ++i) {
        if (wide[i] < 0x80)
            out.AppendChar(static_cast<char>(wide[i]));
        else
            out.AppendFormat("\\u%04x", static_cast<int>(wide[i]));
    }
    return out;
}
