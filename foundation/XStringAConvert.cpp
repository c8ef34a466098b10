// Number, truth-value and hex readings of XStringA, and its conversions to other buffers.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SecureWipe.h"
#include "XStringA.h"

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of one hex digit, either case. A space (IsHex lets spaces through, in any place) counts as
// 0, and so does any other character, which the callers never pass.
unsigned Nibble(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Fills count bytes from the pairs of hex characters of text (a missing second character is nibble 0).
void PairHex(const char* text, int length, unsigned char* out, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned high = Nibble(static_cast<unsigned char>(text[2 * i]));
        const unsigned low = 2 * i + 1 < length ? Nibble(static_cast<unsigned char>(text[2 * i + 1])) : 0;
        out[i] = static_cast<unsigned char>((high * 16 + low) & 0xFF);
    }
}

}  // namespace

int XStringA::ToInt() const
{
    if (m_nLength == 0) return -1;
    const long value = std::strtol(m_pData, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

unsigned XStringA::ToUInt() const
{
    if (m_nLength == 0) return UINT32_MAX;
    // Read as a 32-bit strtoul does: a value out of range gives all bits set, a minus sign negates.
    const char* p = m_pData;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
        if (magnitude > UINT32_MAX) overflow = true;
        if (overflow) magnitude = UINT32_MAX;
    }
    if (overflow) return UINT32_MAX;
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<unsigned>(0u - value) : value;
}

bool XStringA::ToBool() const
{
    if (Equals("0")) return false;
    XStringA lower(*this);
    lower.MakeLower();
    return !lower.Equals("false");
}

bool XStringA::IsNumber() const
{
    const int start = (m_nLength > 0 && m_pData[0] == '-') ? 1 : 0;
    for (int i = start; i < m_nLength; ++i) {
        if (m_pData[i] < '0' || m_pData[i] > '9') return false;
    }
    return true;
}

bool XStringA::IsHex() const
{
    int digits = 0;
    for (int i = 0; i < m_nLength; ++i) {
        if (m_pData[i] == ' ') continue;
        if (!IsHexDigit(m_pData[i])) return false;
        ++digits;
    }
    return digits % 2 == 0;
}

int XStringA::HexToBytes(std::vector<unsigned char>& out) const
{
    if (!IsHex()) return 0;
    const int count = (m_nLength + 1) / 2;
    SecureWipe(out.data(), out.size());
    out.assign(static_cast<std::size_t>(m_nLength / 2 + 1), 0);
    PairHex(m_pData, m_nLength, out.data(), count);
    return count;
}

int XStringA::HexToByte(unsigned char* out, int outSize) const
{
    if (out == nullptr || m_nLength < 1 || m_nLength > 3 || !IsHex()) return 0;
    const int count = (m_nLength + 1) / 2;
    if (count > outSize) return 0;
    PairHex(m_pData, m_nLength, out, count);
    return count;
}

const char16_t* XStringA::ToWide(CodePage codePage) const
{
    ReleaseWideCache();
    std::unique_ptr<char16_t[]> wide;
    const int length = DecodeText(m_pData, m_nLength, codePage, wide);
    if (length < 0) return nullptr;
    if (!wide) wide.reset(new char16_t[1]{0});
    m_pWide = wide.release();
    m_nWideLength = length;
    return m_pWide;
}

int XStringA::DuplicateBuffer(std::unique_ptr<char[]>& out) const
{
    if (m_nLength == 0) return 0;
    out.reset(new char[static_cast<std::size_t>(m_nLength) + 1]);
    std::memcpy(out.get(), m_pData, static_cast<std::size_t>(m_nLength) + 1);
    return m_nLength;
}
