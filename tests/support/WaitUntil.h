// Waiting in tests for a condition that another thread or process brings about. One test thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Checks the condition every 10 ms for up to nTimeoutMs; true once it holds.
inline bool WaitUntil(const std::function<bool()>& condition, int nTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
