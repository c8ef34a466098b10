// Shared pieces of the network port tests: a stand-in for the echo helper that a test can tell to stop
// answering, a wait for a condition, and byte helpers. One test thread (the helper is also called by
// the port's read thread).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "CIcmpHelper.h"
#include "WaitUntil.h"

class CFakePing : public CIcmpHelper
{
public:
    // Answers at once for 127.0.0.1 while answering is on; never for another address.
    int Ping(const XStringA& address, int nWaitMs, int wakeFd) override
    {
        ++m_nPings;
        return m_bAnswer && address == "127.0.0.1" ? 1 : -1;
    }
    std::atomic<bool> m_bAnswer{true};
    std::atomic<int> m_nPings{0};
};

// Bytes with no 0x00 among them, so that idle probes in a record can be told apart.
inline std::string JobBytes(std::size_t nLength)
{
    std::string strBytes(nLength, '\0');
    for (std::size_t i = 0; i < nLength; ++i) strBytes[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    return strBytes;
}

// A record without the idle probes sent before and after the writes.
inline std::string TrimProbes(const std::string& strRecord)
{
    const auto first = strRecord.find_first_not_of('\0');
    if (first == std::string::npos) return std::string();
    const auto last = strRecord.find_last_not_of('\0');
    return strRecord.substr(first, last - first + 1);
}

inline const unsigned char* Bytes(const std::string& str)
{
    return reinterpret_cast<const unsigned char*>(str.data());
}
