// Expands the project's printf-like formats for XStringA and XStringW: "%@" inserts a string object,
// "%s" a C text, "%c" a character, the numeric letters go through printf with the collected
// directive into a 256-character buffer. Stateless; safe from any thread.
#pragma once

#include "XFormatArg.h"

class XStringA;
class XStringW;

class XStringFormatter
{
public:
    static constexpr int kNumberBufferSize = 256;

    static void Append(XStringA& out, const char* format, const XFormatArg* args, int count);
    static void Append(XStringW& out, const char16_t* format, const XFormatArg* args, int count);

    // Applies a collected directive (from "%" to its numeric letter, flags and all) to the argument,
    // as printf would, writing at most kNumberBufferSize - 1 characters; returns the count written. A
    // missing or non-numeric argument gives nothing for the conversion itself.
    static int FormatNumber(const char* directive, int directiveLength, const XFormatArg* arg,
                            char (&out)[kNumberBufferSize]);
};
