// A strtok-style splitter over its own copy of a text: consecutive delimiters never yield empty
// tokens, and the unread rest of the text can be asked for. One thread at a time.
#pragma once

#include "XStringA.h"

class CZPNTokenizer
{
public:
    CZPNTokenizer(const char* delimiters, const char* text);
    virtual ~CZPNTokenizer() = default;
    CZPNTokenizer(const CZPNTokenizer&) = delete;
    CZPNTokenizer& operator=(const CZPNTokenizer&) = delete;

    // The next token into out (empty when none is left); true when out is not empty.
    bool NextToken(XStringA& out);
    // The text after the delimiter that ended the last token; false (out untouched) before the first
    // NextToken.
    bool GetRemainder(XStringA& out) const;

private:
    bool IsDelimiter(char c) const;

    XStringA m_strText;
    XStringA m_strDelimiters;
    int m_nPosition = 0;
    bool m_bFirstCall = true;
};
