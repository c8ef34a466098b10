// A size header in front of each block lets the static Free wipe exactly what the block held.
#include "CJsonWipingAllocator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SecureWipe.h"

namespace {

constexpr std::size_t kHeaderSize = alignof(std::max_align_t);
static_assert(kHeaderSize >= sizeof(std::size_t));

std::size_t BlockSize(void* block)
{
    std::size_t size = 0;
    std::memcpy(&size, static_cast<char*>(block) - kHeaderSize, sizeof(size));
    return size;
}

}  // namespace

void* CJsonWipingAllocator::Malloc(std::size_t size)
{
    if (size == 0 || size > SIZE_MAX - kHeaderSize) return nullptr;
    char* base = static_cast<char*>(std::malloc(size + kHeaderSize));
    if (base == nullptr) return nullptr;
    std::memcpy(base, &size, sizeof(size));
    return base + kHeaderSize;
}

void* CJsonWipingAllocator::Realloc(void* block, std::size_t /*originalSize*/, std::size_t newSize)
{
    if (block == nullptr) return Malloc(newSize);
    if (newSize == 0) {
        Free(block);
        return nullptr;
    }
    // The recorded size, not the caller's, bounds the copy.
    const std::size_t oldSize = BlockSize(block);
    if (newSize <= oldSize) return block;
    void* moved = Malloc(newSize);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, std::min(oldSize, newSize));
    Free(block);
    return moved;
}

void CJsonWipingAllocator::Free(void* block)
{
    if (block == nullptr) return;
    SecureWipe(block, BlockSize(block));
    std::free(static_cast<char*>(block) - kHeaderSize);
}
