// The print job the port benchmarks write: 8 MB of letters, made once per program, and the loop that
// writes it through a port of the registry to the emulator. Any thread.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "CLabelPrinterEmulator.h"
#include "CPortListMng.h"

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

// Opens the registry's port and writes the job through it once per iteration, each time until the
// emulator has recorded every byte; then closes and removes the port. Skips when the port does not
// open or a write or a delivery falls short.
inline void WriteJobsThroughPort(benchmark::State& state, CPortListMng& registry, int nId,
                                 CLabelPrinterEmulator& emulator)
{
    if (registry.OpenPort(nId) != 1) {
        state.SkipWithError("the port does not open");
        registry.Remove(nId);
        return;
    }
    emulator.ClearRecorded();
    std::size_t nTotal = 0;
    const auto* pBytes = reinterpret_cast<const unsigned char*>(Job().data());
    for (auto _ : state) {
        if (registry.Write(nId, pBytes, static_cast<int>(kJobSize)) != static_cast<int>(kJobSize)) {
            state.SkipWithError("short write");
            break;
        }
        nTotal += kJobSize;
        if (!emulator.WaitForRecorded(nTotal, 60000)) {
            state.SkipWithError("the emulator did not receive every byte");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(nTotal));
    registry.ClosePort(nId);
    registry.Remove(nId);
}
