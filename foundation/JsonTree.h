// The RapidJSON types behind CZPNJson and CZPNJsonValue: one tree with the pool that owns its strings and
// children. Only the JSON sources include this header. One thread at a time.
#pragma once

#include <rapidjson/document.h>

#include <string_view>
#include <unordered_map>

#include "CJsonWipingAllocator.h"

using JsonPool = rapidjson::MemoryPoolAllocator<CJsonWipingAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, CJsonWipingAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;

struct JsonTree
{
    // Requests are small, so the pool grows in small chunks rather than the library's 64 KiB.
    static constexpr std::size_t kChunkSize = 4096;

    JsonTree() : pool(kChunkSize), document(&pool) {}
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    JsonPool pool;
    JsonDocument document;

    // Each name's first match in lookup order, made once a document has been asked often enough that
    // walking the tree again for every name would cost more (a job with thousands of calls looks every
    // one up by name). The views point into the tree, which is never changed after parsing.
    std::unordered_map<std::string_view, const JsonValue*> nameIndex;
    bool bIndexed = false;
    int nLookups = 0;
};
