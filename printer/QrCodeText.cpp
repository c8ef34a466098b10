// System code page -> UTF-16 -> UTF-8, bounded at kMaxUtf8Bytes.
#include "QrCodeText.h"

#include <memory>
#include <string>

#include "SecureWipe.h"
#include "TextConversion.h"

namespace {

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(const char16_t* pText, int nLength)
{
    std::string out;
    for (int i = 0; i < nLength; ++i) {
        char32_t cp = pText[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < nLength && pText[i + 1] >= 0xDC00 &&
            pText[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (pText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(cp, out);
    }
    return out;
}

}  // namespace

namespace QrCodeText {

XStringA FromSystemText(const XStringA& strText)
{
    if (strText.IsEmpty()) return XStringA();
    std::unique_ptr<char16_t[]> wide;
    const int nWide = DecodeText(strText.GetBuffer(), strText.GetLength(), CodePage::System, wide);
    if (nWide <= 0) return XStringA();
    std::string utf8 = WideToUtf8(wide.get(), nWide);
    SecureWipe(wide.get(), static_cast<std::size_t>(nWide) * sizeof(char16_t));
    XStringA strResult;
    if (static_cast<int>(utf8.size()) <= kMaxUtf8Bytes) strResult = utf8.c_str();
    SecureWipe(utf8.data(), utf8.size());
    return strResult;
}

}  // namespace QrCodeText
