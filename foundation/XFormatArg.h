// One argument of the project's printf-like formatter, tagged with its kind, so that a format such as
// "%d %@" reads only what the caller really passed. Arguments of other types do not compile.
#pragma once

#include <cstdint>
#include <type_traits>

class XStringA;
class XStringW;

class XFormatArg
{
public:
    enum class Kind { Int, Double, Text, String, WideText, WideString };

    // Integers of every width are kept as their low 32 bits, as the formatter reads 32-bit values.
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    XFormatArg(T value)
        : m_kind(Kind::Int), m_nValue(static_cast<std::uint32_t>(static_cast<long long>(value)))
    {}
    XFormatArg(double value) : m_kind(Kind::Double), m_dValue(value) {}
    XFormatArg(float value) : m_kind(Kind::Double), m_dValue(value) {}
    XFormatArg(const char* text) : m_kind(Kind::Text), m_pText(text) {}
    XFormatArg(char* text) : m_kind(Kind::Text), m_pText(text) {}
    XFormatArg(const XStringA& string) : m_kind(Kind::String), m_pString(&string) {}
    XFormatArg(const char16_t* text) : m_kind(Kind::WideText), m_pWideText(text) {}
    XFormatArg(char16_t* text) : m_kind(Kind::WideText), m_pWideText(text) {}
    XFormatArg(const XStringW& string) : m_kind(Kind::WideString), m_pWideString(&string) {}

    // Pointers other than C texts are a mistake at the call site, not a value to print.
    template <class T>
    XFormatArg(T*) = delete;

    Kind GetKind() const { return m_kind; }
    std::uint32_t GetBits() const { return m_nValue; }
    double GetDouble() const { return m_dValue; }
    const char* GetText() const { return m_pText; }
    const XStringA* GetString() const { return m_pString; }
    const char16_t* GetWideText() const { return m_pWideText; }
    const XStringW* GetWideString() const { return m_pWideString; }

private:
    Kind m_kind;
    union {
        std::uint32_t m_nValue;
        double m_dValue;
        const char* m_pText;
        const XStringA* m_pString;
        const char16_t* m_pWideText;
        const XStringW* m_pWideString;
    };
};
