// The wide (UTF-16) twin of XStringA: an owned NUL-terminated buffer of 16-bit units with the same
// formatter, where "%@" takes an XStringW and "%s" a wide C text. One thread at a time.
#pragma once

#include <array>
#include <memory>

#include "XFormatArg.h"

class XStringW
{
public:
    XStringW();
    XStringW(const char16_t* text);  // NOLINT: wide texts convert to strings
    XStringW(const XStringW& other);
    XStringW(XStringW&& other) noexcept;
    virtual ~XStringW();
    XStringW& operator=(const XStringW& other);
    XStringW& operator=(XStringW&& other) noexcept;

    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    const char16_t* GetBuffer() const { return m_pData; }

    void Assign(const char16_t* text);
    void Assign(const XStringW& other);
    void Empty(int room = 0);
    void Append(const char16_t* text);
    void Append(const XStringW& other);
    void Append(const char16_t* units, int count);
    int DuplicateBuffer(std::unique_ptr<char16_t[]>& out) const;

    template <class... Args>
    void Format(const char16_t* format, const Args&... args)
    {
        Empty(0);
        AppendFormat(format, args...);
    }
    template <class... Args>
    void AppendFormat(const char16_t* format, const Args&... args)
    {
        const std::array<XFormatArg, sizeof...(Args)> list{XFormatArg(args)...};
        AppendFormatList(format, list.data(), static_cast<int>(list.size()));
    }
    void AppendFormatList(const char16_t* format, const XFormatArg* args, int count);

    // Encodes the text to the system code page into a cache owned by this string; null on failure.
    const char* ToAnsi() const;

private:
    void Reserve(int length);
    void ReleaseAnsiCache() const;

    char16_t* m_pData;
    int m_nLength;
    int m_nCapacity;
    mutable char* m_pAnsi = nullptr;
    mutable int m_nAnsiLength = 0;
};
