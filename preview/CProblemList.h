// What the preview could not draw as the command asked: one sentence per problem, each naming the
// input line it came from. Holds at most kMaxProblems; the rest are only counted. One thread at a time.
#pragma once

#include <string>
#include <vector>

class CProblemList
{
public:
    static constexpr int kMaxProblems = 100;

    // Adds "line N: " and the printf-style text; nLine 0 names no line.
    void Add(int nLine, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    void Append(const CProblemList& other);
    void Clear();
    bool IsEmpty() const { return m_nTotal == 0; }
    int GetCount() const { return m_nTotal; }
    // The problems kept, and a last line that counts those left out.
    std::vector<std::string> GetLines() const;

private:
    std::vector<std::string> m_lines;
    int m_nTotal = 0;
};
