/*
 * Turns each problem into one line of text and keeps lines only up to the cap, while a separate
 * total counts on past it. GetLines works out how many were left out from the difference between
 * the two.
 */
#include "CProblemList.h"

#include <cstdarg>
#include <cstdio>

void CProblemList::Add(int nLine, const char* pszFormat, ...)
{
    ++m_nTotal;
    if (static_cast<int>(m_lines.size()) >= kMaxProblems) return;
    char text[512];
    int nAt = nLine > 0 ? std::snprintf(text, sizeof(text), "line %d: ", nLine) : 0;
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(text + nAt, sizeof(text) - static_cast<std::size_t>(nAt), pszFormat, args);
    va_end(args);
    m_lines.emplace_back(text);
}

void CProblemList::Append(const CProblemList& other)
{
    for (const std::string& line : other.m_lines) {
        if (static_cast<int>(m_lines.size()) < kMaxProblems) m_lines.push_back(line);
    }
    // Takes the other list's total, not its stored lines, so problems it had already dropped stay
    // counted.
    m_nTotal += other.m_nTotal;
}

void CProblemList::Clear()
{
    m_lines.clear();
    m_nTotal = 0;
}

std::vector<std::string> CProblemList::GetLines() const
{
    std::vector<std::string> lines = m_lines;
    if (m_nTotal > static_cast<int>(m_lines.size()))
        lines.push_back(std::to_string(m_nTotal - static_cast<int>(m_lines.size())) + " more problems");
    return lines;
}
