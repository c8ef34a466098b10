// The print job the port benchmarks write: 8 MB of letters, made once per program. Any thread.
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kJobSize = 8u << 20;

// Letters A-Z over and over, so that no byte is the zero of an idle-line probe.
inline const std::string& Job()
{
    static const std::string strJob = [] {
        std::string strBytes(kJobSize, '\0');
        for (std::size_t i = 0; i < kJobSize; ++i) strBytes[i] = static_cast<char>('A' + i % 26);
        return strBytes;
    }();
    return strJob;
}
