// Construction, assignment, appending and storage of XStringA.
#include "XStringA.h"

#include <climits>
#include <cstring>
#include <new>

#include "SecureWipe.h"

namespace {

constexpr int kMinimumGrowth = 32;

int TextLength(const char* text)
{
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX / 2)) throw std::bad_alloc();
    return static_cast<int>(length);
}

}  // namespace

XStringA::XStringA() : m_pData(m_inline), m_nLength(0), m_nCapacity(kInlineCapacity)
{}

XStringA XStringA::Adopt(std::unique_ptr<char[]> bytes, int length)
{
    XStringA text;
    if (bytes == nullptr || length <= 0) return text;
    text.m_pData = bytes.release();
    text.m_nLength = length;
    text.m_nCapacity = length;
    text.m_pData[length] = 0;
    return text;
}

XStringA::XStringA(char c) : XStringA()
{
    Append(&c, 1);
}

XStringA::XStringA(const char* text) : XStringA(text, TextLength(text), 0)
{}

XStringA::XStringA(const XStringA& other) : XStringA(other.m_pData, other.m_nLength, 0)
{}

XStringA::XStringA(XStringA&& other) noexcept : m_pData(nullptr), m_nLength(0), m_nCapacity(0)
{
    TakeFrom(other);
}

XStringA::XStringA(const XStringA& first, const char* second) : XStringA()
{
    Append(first.m_pData, first.m_nLength);
    Append(second);
}

XStringA::XStringA(const XStringA& first, const XStringA& second) : XStringA()
{
    Append(first.m_pData, first.m_nLength);
    Append(second.m_pData);
}

XStringA::XStringA(const char* first, const XStringA& second) : XStringA()
{
    Append(first);
    Append(second.m_pData);
}

XStringA::~XStringA()
{
    ReleaseBuffer();
    ReleaseWideCache();
}

void XStringA::ReleaseBuffer()
{
    if (m_pData == m_inline) {
        SecureWipe(m_inline, sizeof(m_inline));
    } else {
        SecureDeleteArray(m_pData, static_cast<std::size_t>(m_nCapacity) + 1);
    }
    m_pData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
}

void XStringA::UseInline()
{
    m_pData = m_inline;
    m_nCapacity = kInlineCapacity;
    m_nLength = 0;
    m_inline[0] = 0;
}

void XStringA::TakeFrom(XStringA& other)
{
    if (other.m_pData == other.m_inline) {
        UseInline();
        std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
        m_nLength = other.m_nLength;
        other.SetLength(0);
        return;
    }
    // A heap buffer changes hands; the other string falls back to its empty inline buffer.
    m_pData = other.m_pData;
    m_nLength = other.m_nLength;
    m_nCapacity = other.m_nCapacity;
    other.UseInline();
}

XStringA& XStringA::operator=(const XStringA& other)
{
    Assign(other);
    return *this;
}

XStringA& XStringA::operator=(XStringA&& other) noexcept
{
    if (this != &other) {
        ReleaseBuffer();
        TakeFrom(other);
    }
    return *this;
}

XStringA& XStringA::operator=(const char* text)
{
    Assign(text);
    return *this;
}

XStringA& XStringA::operator+=(const XStringA& other)
{
    Append(other);
    return *this;
}

XStringA& XStringA::operator+=(const char* text)
{
    Append(text);
    return *this;
}

void XStringA::Assign(const char* text)
{
    if (text == m_pData) return;
    // The text may point into this string's own buffer, so it is copied before the buffer is reused.
    XStringA copy(text);
    SetLength(0);
    Append(copy.m_pData, copy.m_nLength);
}

void XStringA::Assign(const XStringA& other)
{
    if (&other == this) return;
    SetLength(0);
    Append(other.m_pData, other.m_nLength);
}

void XStringA::Clear()
{
    SetLength(0);
}

void XStringA::Empty(int room)
{
    // An empty string keeps its buffer when it has the room asked for.
    if (m_nLength == 0 && room <= m_nCapacity) return;
    ReleaseBuffer();
    if (room <= kInlineCapacity) {
        UseInline();
        return;
    }
    // Not zero-filled: the room is written by the appends that follow (a large body's pages are then
    // touched once, not twice), and the wipe at release covers it all.
    m_pData = new char[static_cast<std::size_t>(room) + 1];
    m_pData[0] = 0;
    m_nCapacity = room;
    m_nLength = 0;
}

void XStringA::Append(const char* text)
{
    Append(text, TextLength(text));
}

void XStringA::Append(const XStringA& other)
{
    Append(other.m_pData, TextLength(other.m_pData));
}

void XStringA::Append(const void* bytes, int count)
{
    if (bytes == nullptr || count <= 0) return;
    if (count > INT_MAX / 2 - m_nLength) throw std::bad_alloc();
    const char* source = static_cast<const char*>(bytes);
    // Appending a piece of this very string must survive the buffer being moved.
    if (source >= m_pData && source <= m_pData + m_nCapacity) {
        const XStringA copy(source, count, 0);
        Append(copy.m_pData, count);
        return;
    }
    Reserve(m_nLength + count);
    std::memcpy(m_pData + m_nLength, source, static_cast<std::size_t>(count));
    SetLength(m_nLength + count);
}

void XStringA::AppendChar(char c)
{
    Reserve(m_nLength + 1);
    m_pData[m_nLength] = c;
    SetLength(m_nLength + 1);
}

XStringA::XStringA(const char* bytes, int count, int) : XStringA()
{
    FillEmpty(bytes, count);
}

void XStringA::FillEmpty(const char* bytes, int count)
{
    // At most one allocation, of exactly the size needed: most strings are made once and never grow.
    if (count <= 0) return;
    if (count > kInlineCapacity) {
        m_pData = new char[static_cast<std::size_t>(count) + 1];
        m_nCapacity = count;
    }
    std::memcpy(m_pData, bytes, static_cast<std::size_t>(count));
    m_nLength = count;
    m_pData[count] = 0;
}

void XStringA::Reserve(int length)
{
    if (length <= m_nCapacity) return;
    // Geometric growth keeps a long run of appends linear; the spare room is zero-filled.
    long long grown = static_cast<long long>(m_nCapacity) + m_nCapacity / 2;
    if (grown < kMinimumGrowth) grown = kMinimumGrowth;
    if (grown > INT_MAX / 2) grown = INT_MAX / 2;
    const int capacity = length > grown ? length : static_cast<int>(grown);
    char* data = new char[static_cast<std::size_t>(capacity) + 1]();
    const int kept = m_nLength;
    std::memcpy(data, m_pData, static_cast<std::size_t>(kept));
    ReleaseBuffer();
    m_pData = data;
    m_nLength = kept;
    m_nCapacity = capacity;
}

void XStringA::SetLength(int length)
{
    // Bytes beyond the new end are cleared, so a shortened text leaves nothing behind in the buffer.
    if (length < m_nLength) std::memset(m_pData + length, 0, static_cast<std::size_t>(m_nLength - length));
    m_nLength = length;
    m_pData[length] = 0;
}

void XStringA::ReleaseWideCache() const
{
    SecureDeleteArray(m_pWide, static_cast<std::size_t>(m_nWideLength) + 1);
    m_pWide = nullptr;
    m_nWideLength = 0;
}

XStringA operator+(const XStringA& first, const XStringA& second)
{
    return XStringA(first, second);
}

XStringA operator+(const XStringA& first, const char* second)
{
    return XStringA(first, second);
}

XStringA operator+(const char* first, const XStringA& second)
{
    return XStringA(first, second);
}
