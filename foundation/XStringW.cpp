// Storage, appending and the narrow conversion of XStringW.
#include "XStringW.h"

#include <climits>
#include <cstring>
#include <new>

#include "SecureWipe.h"
#include "TextConversion.h"

// Even an empty string owns one unit holding the NUL, so m_pData is never null. The buffer has
// m_nCapacity + 1 units; the capacity leaves out the terminator.
XStringW::XStringW() : m_pData(new char16_t[1]{0}), m_nLength(0), m_nCapacity(0)
{}

// Once the delegated constructor has finished, the object counts as built, so the destructor frees
// the buffer if Append throws.
XStringW::XStringW(const char16_t* text) : XStringW()
{
    Append(text);
}

XStringW::XStringW(const XStringW& other) : XStringW()
{
    Append(other.m_pData, other.m_nLength);
}

// Takes the text and leaves the source as a valid empty string. The source keeps its own narrow
// cache and releases it itself.
XStringW::XStringW(XStringW&& other) noexcept : XStringW()
{
    std::swap(m_pData, other.m_pData);
    std::swap(m_nLength, other.m_nLength);
    std::swap(m_nCapacity, other.m_nCapacity);
}

XStringW::~XStringW()
{
    SecureDeleteArray(m_pData, static_cast<std::size_t>(m_nCapacity) + 1);
    ReleaseAnsiCache();
}

XStringW& XStringW::operator=(const XStringW& other)
{
    Assign(other);
    return *this;
}

XStringW& XStringW::operator=(XStringW&& other) noexcept
{
    if (this != &other) {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nLength, other.m_nLength);
        std::swap(m_nCapacity, other.m_nCapacity);
        // Releases this string's former text at once instead of leaving it in the source.
        other.Empty(0);
    }
    return *this;
}

void XStringW::Assign(const char16_t* text)
{
    // Assigning the string's own buffer changes nothing. A pointer further inside it works too,
    // since the copy is complete before this string is touched.
    if (text == m_pData) return;
    XStringW copy(text);
    *this = std::move(copy);
}

void XStringW::Assign(const XStringW& other)
{
    if (&other == this) return;
    XStringW copy(other);
    *this = std::move(copy);
}

void XStringW::Empty(int room)
{
    // An empty string keeps its buffer, and room is then not applied.
    if (m_nLength == 0) return;
    SecureDeleteArray(m_pData, static_cast<std::size_t>(m_nCapacity) + 1);
    const int capacity = room > 0 ? room : 0;
    m_pData = new char16_t[static_cast<std::size_t>(capacity) + 1]();
    m_nCapacity = capacity;
    m_nLength = 0;
}

void XStringW::Append(const char16_t* text)
{
    Append(text, WideLength(text));
}

// Measured up to the first NUL, so units behind an embedded one are left out; the copy constructor
// keeps them.
void XStringW::Append(const XStringW& other)
{
    Append(other.m_pData, WideLength(other.m_pData));
}

void XStringW::Append(const char16_t* units, int count)
{
    if (units == nullptr || count <= 0) return;
    // Written as a subtraction so that the sum of both lengths cannot overflow.
    if (count > INT_MAX / 4 - m_nLength) throw std::bad_alloc();
    // Reserve may free the buffer that units points into, so the same offset is read from a copy.
    // This is what lets a string be appended to itself.
    if (units >= m_pData && units <= m_pData + m_nCapacity) {
        const XStringW copy(*this);
        Append(copy.m_pData + (units - m_pData), count);
        return;
    }
    Reserve(m_nLength + count);
    std::memcpy(m_pData + m_nLength, units, static_cast<std::size_t>(count) * sizeof(char16_t));
    m_nLength += count;
    m_pData[m_nLength] = 0;
}

// An empty string returns 0 and leaves out untouched; otherwise the copy includes the NUL, which
// the returned length does not count.
int XStringW::DuplicateBuffer(std::unique_ptr<char16_t[]>& out) const
{
    if (m_nLength == 0) return 0;
    out.reset(new char16_t[static_cast<std::size_t>(m_nLength) + 1]);
    std::memcpy(out.get(), m_pData, (static_cast<std::size_t>(m_nLength) + 1) * sizeof(char16_t));
    return m_nLength;
}

const char* XStringW::ToAnsi() const
{
    // Each call frees the previous result, so an earlier pointer must no longer be used.
    ReleaseAnsiCache();
    std::unique_ptr<char[]> narrow;
    const int length = WideToAnsi(m_pData, narrow);
    // No output for a non-empty text means the conversion failed. An empty text gets an owned ""
    // below, so null is returned for failure alone.
    if (length == 0 && m_nLength > 0) return nullptr;
    if (!narrow) narrow.reset(new char[1]{0});
    m_pAnsi = narrow.release();
    m_nAnsiLength = length;
    return m_pAnsi;
}

void XStringW::Reserve(int length)
{
    if (length <= m_nCapacity) return;
    // Grows by half, so repeated appends do not reallocate each time: from capacity 100, a need of
    // 101 gives 150 and a need of 400 gives 400.
    long long grown = static_cast<long long>(m_nCapacity) + m_nCapacity / 2;
    if (grown > INT_MAX / 4) grown = INT_MAX / 4;
    const int capacity = length > grown ? length : static_cast<int>(grown);
    auto* data = new char16_t[static_cast<std::size_t>(capacity) + 1]();
    std::memcpy(data, m_pData, static_cast<std::size_t>(m_nLength) * sizeof(char16_t));
    // Freed only after the new buffer is filled, so a failed allocation leaves the string
    // unchanged.
    SecureDeleteArray(m_pData, static_cast<std::size_t>(m_nCapacity) + 1);
    m_pData = data;
    m_nCapacity = capacity;
}

void XStringW::ReleaseAnsiCache() const
{
    SecureDeleteArray(m_pAnsi, static_cast<std::size_t>(m_nAnsiLength) + 1);
    // Reset because the destructor and the next ToAnsi release the cache again.
    m_pAnsi = nullptr;
    m_nAnsiLength = 0;
}
