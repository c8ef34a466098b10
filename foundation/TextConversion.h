// Conversions between the system code page, UTF-8 and UTF-16, and the process-wide choice of the
// system code page (an iconv name, CP1252 unless configured). Safe from any thread.
#pragma once

#include <memory>

enum class CodePage { System, Utf8 };

// Chooses the 8-bit code page that stands for the system code page; false (and no change) when iconv
// does not know the name or the code page is not an 8-bit superset of ASCII.
bool SetSystemCodePage(const char* iconvName);
// The iconv name of the system code page.
const char* GetSystemCodePage();

// Each returns the character count and gives the caller a new NUL-terminated array; 0 allocates nothing.
int DuplicateText(const char* text, std::unique_ptr<char[]>& out);
// Invalid UTF-8 sequences decode to U+FFFD.
int Utf8ToWide(const char* text, std::unique_ptr<char16_t[]>& out);
// Characters the system code page lacks become '?'.
int WideToAnsi(const char16_t* text, std::unique_ptr<char[]>& out);
// Decodes bytes of the code page into UTF-16; returns -1 when the decoding fails.
int DecodeText(const char* text, int length, CodePage codePage, std::unique_ptr<char16_t[]>& out);
// True when every byte is below 0x80: such text reads the same in UTF-8 and in the system code page.
bool IsAsciiText(const char* text, int length);
// Length of a NUL-terminated UTF-16 text.
int WideLength(const char16_t* text);
