// The project's narrow byte string: owns a NUL-terminated buffer (wiped before release) and formats with
// its own printf-like formatter, in which "%@" inserts another XStringA. One thread at a time.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "TextConversion.h"
#include "XFormatArg.h"

class XStringAList;

class XStringA
{
public:
    XStringA();
    explicit XStringA(char c);
    XStringA(const char* text);  // NOLINT: texts convert to strings everywhere in the project
    XStringA(const XStringA& other);
    XStringA(XStringA&& other) noexcept;
    XStringA(const XStringA& first, const char* second);
    XStringA(const XStringA& first, const XStringA& second);
    XStringA(const char* first, const XStringA& second);
    virtual ~XStringA();
    // Takes over a buffer made with new char[length + 1] whose first length bytes (NULs included) are
    // the text, so a large text filled in place is not copied again.
    static XStringA Adopt(std::unique_ptr<char[]> bytes, int length);

    XStringA& operator=(const XStringA& other);
    XStringA& operator=(XStringA&& other) noexcept;
    XStringA& operator=(const char* text);
    XStringA& operator+=(const XStringA& other);
    XStringA& operator+=(const char* text);
    bool operator==(const XStringA& other) const { return Equals(other); }
    bool operator==(const char* text) const { return Equals(text); }
    bool operator<(const XStringA& other) const { return Compare(other.GetBuffer()) < 0; }

    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    const char* GetBuffer() const { return m_pData; }

    void Assign(const char* text);
    void Assign(const XStringA& other);
    // Empties the text, with room for that many bytes before the next allocation.
    void Empty(int room = 0);
    // Empties the text but keeps the buffer, its bytes wiped.
    void Clear();
    void Append(const char* text);
    void Append(const XStringA& other);
    void Append(const void* bytes, int count);
    void AppendChar(char c);

    XStringA Left(int count) const;
    XStringA Right(int count) const;
    XStringA Mid(int start, int count = 0) const;
    XStringA Extract(int start, int end = -1) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(const char* text) const;
    bool StartsWith(const char* prefix) const;
    bool EndsWith(const char* suffix) const;
    int Compare(const char* text) const;
    bool Equals(const char* text) const;
    bool Equals(const XStringA& other) const;

    void TrimLeft();
    void TrimRight();
    void Trim();
    void MakeLower();
    void MakeUpper();
    void Insert(int index, char c);
    void Insert(int index, const char* text);
    void Delete(int index, int count);
    void RemoveAt(int index);
    void Remove(const char* text);
    void Replace(const char* oldText, const char* newText);
    XStringAList Split(const char* delimiters, bool skipEmpty, bool keepDelimiter) const;
    // The same pieces, added to the end of out (under its lock, taken once).
    void SplitInto(XStringAList& out, const char* delimiters, bool skipEmpty, bool keepDelimiter) const;

    // Formats like printf (see XStringFormatter.h); the arguments must be numbers, C texts or XStringA.
    // Formatting keeps the buffer (its old bytes wiped) so that a string formatted again and again does not
    // go back to the heap each time.
    template <class... Args>
    void Format(const char* format, const Args&... args)
    {
        Clear();
        AppendFormat(format, args...);
    }
    template <class... Args>
    void AppendFormat(const char* format, const Args&... args)
    {
        const std::array<XFormatArg, sizeof...(Args)> list{XFormatArg(args)...};
        AppendFormatList(format, list.data(), static_cast<int>(list.size()));
    }
    void AppendFormatList(const char* format, const XFormatArg* args, int count);

    int ToInt() const;
    unsigned ToUInt() const;
    bool ToBool() const;
    bool IsNumber() const;
    bool IsHex() const;
    // Fills out with GetLength()/2 + 1 bytes paired from the hex digits; returns ceil(length/2), or 0
    // (out untouched) when the text is not hex.
    int HexToBytes(std::vector<unsigned char>& out) const;
    // For a hex text of 1 to 3 characters writes ceil(length/2) bytes into out (room for outSize).
    int HexToByte(unsigned char* out, int outSize) const;
    // Decodes the text from the code page into a cache owned by this string; null on failure.
    const char16_t* ToWide(CodePage codePage) const;
    // Copies the characters into a new NUL-terminated array; an empty string allocates nothing.
    int DuplicateBuffer(std::unique_ptr<char[]>& out) const;

private:
    // Short texts (most arguments, names and numbers) live in the string itself, not on the heap.
    static constexpr int kInlineCapacity = 15;

    XStringA(const char* bytes, int count, int);  // exactly count bytes, embedded NULs included
    // Gives an empty string with its inline buffer exactly count bytes. REQUIRES: the string is new.
    void FillEmpty(const char* bytes, int count);
    void Reserve(int length);
    void SetLength(int length);
    // Wipes the text and gives a heap buffer back; the string is then left with no buffer at all.
    void ReleaseBuffer();
    // Points the string at its empty inline buffer.
    void UseInline();
    // Takes over the other string's text and leaves it empty. REQUIRES: this string has no buffer.
    void TakeFrom(XStringA& other);
    void ReleaseWideCache() const;

    char* m_pData;
    int m_nLength;
    int m_nCapacity;
    char m_inline[kInlineCapacity + 1] = {};
    mutable char16_t* m_pWide = nullptr;
    mutable int m_nWideLength = 0;
};

XStringA operator+(const XStringA& first, const XStringA& second);
XStringA operator+(const XStringA& first, const char* second);
XStringA operator+(const char* first, const XStringA& second);

#include "XStringAList.h"
