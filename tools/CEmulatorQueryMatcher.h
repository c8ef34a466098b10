// Splits the byte stream of one emulator connection into the two queries the emulated printer answers
// ("^cu\r\n" status, "^PI0\r\n" model name) and the bytes it records, keeping a possible query start
// for the next read. Used by the emulator's service thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CEmulatorQueryMatcher
{
public:
    enum Query : int {
        kQueryStatus = 1,
        kQueryModel = 2,
    };

    // Appends the bytes that are not part of a query to strRecord and each query met to vecQueries, both
    // in stream order. Bytes that may begin a query are held until the next call decides.
    void Feed(const char* pBytes, std::size_t nCount, std::string& strRecord, std::vector<int>& vecQueries);
    // The held bytes, given up as ordinary bytes (the connection has ended).
    std::string Flush();

private:
    std::string m_strPending;
};
