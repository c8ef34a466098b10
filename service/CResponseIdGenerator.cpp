// Response identifiers from one engine seeded once.
#include "CResponseIdGenerator.h"

#include <array>

namespace {

std::mt19937_64 SeededFromDevice()
{
    std::random_device device;
    std::array<std::uint32_t, 8> words{};
    for (auto& word : words) word = device();
    std::seed_seq sequence(words.begin(), words.end());
    return std::mt19937_64(sequence);
}

}  // namespace

CResponseIdGenerator::CResponseIdGenerator() : m_engine(SeededFromDevice())
{}

CResponseIdGenerator::CResponseIdGenerator(std::uint64_t seed) : m_engine(seed)
{}

CResponseIdGenerator& CResponseIdGenerator::Shared()
{
    static CResponseIdGenerator generator;
    return generator;
}

XStringA CResponseIdGenerator::Next()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    char letters[kLength + 1] = {};
    {
        const std::lock_guard<std::mutex> lock(m_mutexEngine);
        for (int i = 0; i < kLength; ++i) letters[i] = kLetters[pick(m_engine)];
    }
    return XStringA(letters);
}

void CResponseIdGenerator::Reseed(std::uint64_t seed)
{
    const std::lock_guard<std::mutex> lock(m_mutexEngine);
    m_engine.seed(seed);
}
