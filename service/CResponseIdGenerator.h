// Makes the 8-letter identifiers that answers about a print job carry. One generator, seeded once from
// the system's random source, serves the whole process, so identifiers made one right after another
// still differ. Safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <random>

#include "XStringA.h"

class CResponseIdGenerator
{
public:
    static constexpr int kLength = 8;

    // Seeded from std::random_device.
    CResponseIdGenerator();
    // A fixed sequence, for tests.
    explicit CResponseIdGenerator(std::uint64_t seed);
    CResponseIdGenerator(const CResponseIdGenerator&) = delete;
    CResponseIdGenerator& operator=(const CResponseIdGenerator&) = delete;

    // The process-wide generator.
    static CResponseIdGenerator& Shared();

    // kLength letters drawn evenly from A-Z and a-z.
    XStringA Next();
    // Restarts the sequence of Next from a fixed seed, so that a test can know the next identifiers.
    void Reseed(std::uint64_t seed);

private:
    std::mutex m_mutexEngine;
    std::mt19937_64 m_engine;
};
