// The system tick count: milliseconds from a monotonic clock that never jumps with the wall clock, the
// measure of every time-out and interval of the device ports. Safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>

inline std::int64_t GetTickCountMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
