// The RapidJSON types behind CZPNJson and CZPNJsonValue: one tree with the pool that owns its children,
// and the parsed text its strings point into. Only the JSON sources include this header. One thread at
// a time.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "CJsonWipingAllocator.h"
#include "JsonParsedText.h"

using JsonPool = rapidjson::MemoryPoolAllocator<CJsonWipingAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, CJsonWipingAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;

struct JsonTree
{
    // Requests are small, so the pool grows in small chunks rather than the library's 64 KiB; a tree made
    // for a known text starts with a chunk in proportion to it, since every chunk is wiped when freed.
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kSmallestChunk = 256;
    static constexpr std::size_t kStackSize = 1024;

    static std::size_t ChunkFor(std::size_t textLength)
    {
        const std::size_t wanted = 4 * textLength;
        return wanted < kSmallestChunk ? kSmallestChunk : (wanted > kChunkSize ? kChunkSize : wanted);
    }

    // The document's stack holds the values of the objects and arrays being read.
    explicit JsonTree(std::size_t chunkSize = kChunkSize, std::size_t stackSize = kStackSize)
        : pool(chunkSize), document(&pool, stackSize)
    {}
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    // The parsed text the strings point into; declared first, so it goes last. A tree copied out of
    // another shares its text, since the copy's strings point there too.
    std::shared_ptr<const JsonParsedText> text;
    JsonPool pool;
    JsonDocument document;

    // Each name's first match in lookup order, made once a document has been asked often enough that
    // walking the tree again for every name would cost more (a job with thousands of calls looks every
    // one up by name). The views point into the tree, which is never changed after parsing.
    std::unordered_map<std::string_view, const JsonValue*> nameIndex;
    bool bIndexed = false;
    std::size_t nNamesWalked = 0;
};
