// Code-page conversions: UTF-8 is decoded by hand (invalid sequences become U+FFFD), the 8-bit system
// code page goes through iconv with one cached descriptor pair per thread. ASCII text takes a direct
// path, which is exact because only code pages that keep ASCII as it is are accepted.
#include "TextConversion.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "SecureWipe.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Code page names are interned and never freed, so a pointer handed out stays valid after a change.
std::mutex g_mutexNames;
std::set<std::string> g_names;
std::atomic<const char*> g_systemCodePage{"CP1252"};

const char* Intern(const char* name)
{
    std::lock_guard<std::mutex> lock(g_mutexNames);
    return g_names.insert(name).first->c_str();
}

// The iconv descriptors of one thread for the code page it last used.
class ThreadConverters
{
public:
    ~ThreadConverters() { Close(); }

    bool Select(const char* codePage)
    {
        if (m_name == codePage && m_toWide != Invalid()) return true;
        Close();
        m_toWide = iconv_open("UTF-16LE", codePage);
        m_fromWide = iconv_open(codePage, "UTF-16LE");
        if (m_toWide == Invalid() || m_fromWide == Invalid()) {
            Close();
            return false;
        }
        m_name = codePage;
        return true;
    }
    iconv_t ToWide() const { return m_toWide; }
    iconv_t FromWide() const { return m_fromWide; }

private:
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    void Close()
    {
        if (m_toWide != Invalid()) iconv_close(m_toWide);
        if (m_fromWide != Invalid()) iconv_close(m_fromWide);
        m_toWide = m_fromWide = Invalid();
        m_name.clear();
    }

    std::string m_name;
    iconv_t m_toWide = Invalid();
    iconv_t m_fromWide = Invalid();
};

thread_local ThreadConverters t_converters;

// Hands the units to the caller as a NUL-terminated array (nothing for an empty result) and wipes them.
template <class Char>
int Deliver(std::vector<Char>& units, std::unique_ptr<Char[]>& out)
{
    const int count = static_cast<int>(units.size());
    if (count > 0) {
        out.reset(new Char[units.size() + 1]);
        std::memcpy(out.get(), units.data(), units.size() * sizeof(Char));
        out[units.size()] = 0;
    }
    SecureWipe(units.data(), units.size() * sizeof(Char));
    return count;
}

void PutCodePoint(char32_t cp, std::vector<char16_t>& units)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i past it; malformed input yields U+FFFD.
char32_t DecodeUtf8(const unsigned char* text, int length, int& i)
{
    const unsigned char lead = text[i++];
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= length || (text[i] & 0xC0) != 0x80) return kReplacement;
        cp = (cp << 6) | (text[i++] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

void DecodeUtf8Text(const char* text, int length, std::vector<char16_t>& units)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    units.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length;) PutCodePoint(DecodeUtf8(bytes, length, i), units);
}

// Runs one iconv conversion to the end; a unit the target lacks (or a malformed one) becomes the
// replacement and the input moves on by one unit of inputStep bytes.
bool RunIconv(iconv_t cd, const char* input, std::size_t inputSize, std::size_t inputStep,
              const std::string& replacement, std::string& output)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof(buffer);
        const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<std::size_t>(out - buffer));
        if (result != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno != EILSEQ && errno != EINVAL) return false;
        output += replacement;
        std::size_t skip = inLeft < inputStep ? inLeft : inputStep;
        // A surrogate pair is one character: it gets one replacement.
        if (inputStep == 2 && inLeft >= 4) {
            const unsigned high = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
            const unsigned low = static_cast<unsigned char>(in[2]) | static_cast<unsigned char>(in[3]) << 8;
            if (high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) skip = 4;
        }
        in += skip;
        inLeft -= skip;
    }
    SecureWipe(buffer, sizeof(buffer));
    return true;
}

}  // namespace

bool SetSystemCodePage(const char* iconvName)
{
    if (iconvName == nullptr || *iconvName == 0) return false;
    iconv_t cd = iconv_open("UTF-16LE", iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Only a single-byte superset of ASCII may stand for the system code page.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    std::string wide;
    const bool converted = RunIconv(cd, ascii.data(), ascii.size(), 1, std::string("\xFD\xFF", 2), wide);
    iconv_close(cd);
    if (!converted || wide.size() != ascii.size() * 2) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (wide[2 * i] != ascii[i] || wide[2 * i + 1] != 0) return false;
    }
    g_systemCodePage.store(Intern(iconvName));
    return true;
}

const char* GetSystemCodePage()
{
    return g_systemCodePage.load();
}

int DuplicateText(const char* text, std::unique_ptr<char[]>& out)
{
    if (text == nullptr || *text == 0) return 0;
    const std::size_t length = std::strlen(text);
    out.reset(new char[length + 1]);
    std::memcpy(out.get(), text, length + 1);
    return static_cast<int>(length);
}

bool IsAsciiText(const char* text, int length)
{
    // Eight bytes at a time: long job texts are mostly ASCII and checked whole.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof(word));
        if ((word & kHighBits) != 0) return false;
    }
    for (; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

int WideLength(const char16_t* text)
{
    if (text == nullptr) return 0;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

int Utf8ToWide(const char* text, std::unique_ptr<char16_t[]>& out)
{
    if (text == nullptr) return 0;
    std::vector<char16_t> units;
    DecodeUtf8Text(text, static_cast<int>(std::strlen(text)), units);
    return Deliver(units, out);
}

int DecodeText(const char* text, int length, CodePage codePage, std::unique_ptr<char16_t[]>& out)
{
    std::vector<char16_t> units;
    if (text == nullptr || length <= 0) return 0;
    if (codePage == CodePage::Utf8) {
        DecodeUtf8Text(text, length, units);
        return Deliver(units, out);
    }
    if (IsAsciiText(text, length)) {
        units.assign(text, text + length);
        return Deliver(units, out);
    }
    if (!t_converters.Select(GetSystemCodePage())) return -1;
    std::string wide;
    if (!RunIconv(t_converters.ToWide(), text, static_cast<std::size_t>(length), 1,
                  std::string("\xFD\xFF", 2), wide)) {
        SecureWipe(wide.data(), wide.size());
        return -1;
    }
    units.resize(wide.size() / 2);
    std::memcpy(units.data(), wide.data(), units.size() * 2);
    SecureWipe(wide.data(), wide.size());
    return Deliver(units, out);
}

int WideToAnsi(const char16_t* text, std::unique_ptr<char[]>& out)
{
    const int length = WideLength(text);
    if (length == 0) return 0;
    std::vector<char> bytes;
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i) ascii = text[i] < 0x80;
    if (ascii) {
        bytes.assign(text, text + length);
        return Deliver(bytes, out);
    }
    if (!t_converters.Select(GetSystemCodePage())) return 0;
    std::string narrow;
    if (!RunIconv(t_converters.FromWide(), reinterpret_cast<const char*>(text),
                  static_cast<std::size_t>(length) * 2, 2, "?", narrow)) {
        SecureWipe(narrow.data(), narrow.size());
        return 0;
    }
    bytes.assign(narrow.begin(), narrow.end());
    SecureWipe(narrow.data(), narrow.size());
    return Deliver(bytes, out);
}
