// The status bytes one label printer sent by itself that have been read from its port but not yet
// consumed: at most kCapacity bytes, oldest first. Appending and taking are each one indivisible step;
// safe from any thread.
#pragma once

#include <mutex>

class CStatusBacklog
{
public:
    static constexpr int kCapacity = 1024;
    // The value the freed places hold.
    static constexpr unsigned char kFreeValue = 100;

    CStatusBacklog();

    // Appends what fits and returns the number of bytes kept; the rest is dropped.
    int Append(const unsigned char* pBytes, int nCount);
    // Takes the oldest byte; false when the backlog is empty.
    bool Take(unsigned char& byOut);
    int GetCount() const;
    void Clear();

private:
    mutable std::mutex m_mutexBytes;
    unsigned char m_bytes[kCapacity];
    int m_nCount = 0;
};
