// The base allocator under every JSON tree, parse stack and writer buffer: each block remembers its size
// so that it can be wiped before it goes back to the heap, because those blocks hold request text.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>

class CJsonWipingAllocator
{
public:
    static const bool kNeedFree = true;

    // A zero size gives null, as the library's own allocator does.
    void* Malloc(std::size_t size);
    // Moves the block into a new one of newSize bytes and wipes the old one.
    void* Realloc(void* block, std::size_t originalSize, std::size_t newSize);
    static void Free(void* block);
};
