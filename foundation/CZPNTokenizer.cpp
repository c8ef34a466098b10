/*
 * Splits a private copy of a text at any of a set of delimiter bytes, with one position moving
 * forward through it; the remainder is read from that same position.
 */
#include "CZPNTokenizer.h"

#include <cstring>

CZPNTokenizer::CZPNTokenizer(const char* delimiters, const char* text)
    : m_strText(text), m_strDelimiters(delimiters)
{}

bool CZPNTokenizer::IsDelimiter(char c) const
{
    return c != 0 &&
           std::memchr(m_strDelimiters.GetBuffer(), c, static_cast<std::size_t>(m_strDelimiters.GetLength()));
}

bool CZPNTokenizer::NextToken(XStringA& out)
{
    m_bFirstCall = false;
    const char* text = m_strText.GetBuffer();
    const int length = m_strText.GetLength();
    int start = m_nPosition;
    while (start < length && IsDelimiter(text[start])) ++start;
    int end = start;
    while (end < length && !IsDelimiter(text[end])) ++end;
    // With "," as delimiter, "a,,b" yields "a" and position 2; the next call skips the second
    // comma and yields "b".
    out = m_strText.Extract(start, end);
    // The delimiter that ends a token is consumed with it.
    m_nPosition = end < length ? end + 1 : length;
    return !out.IsEmpty();
}

bool CZPNTokenizer::GetRemainder(XStringA& out) const
{
    if (m_bFirstCall) return false;
    out = m_strText.Mid(m_nPosition);
    return true;
}
