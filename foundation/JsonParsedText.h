// The text a JSON tree was parsed from in place: its strings are read where they stand in it, not copied
// out, so it lives as long as any tree that refers to it, and is wiped at the end. Only the JSON sources
// include this header.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "SecureWipe.h"

struct JsonParsedText
{
    JsonParsedText(std::unique_ptr<char[]> text, std::size_t size) : bytes(std::move(text)), nSize(size) {}
    ~JsonParsedText() { SecureWipe(bytes.get(), nSize); }
    JsonParsedText(const JsonParsedText&) = delete;
    JsonParsedText& operator=(const JsonParsedText&) = delete;

    std::unique_ptr<char[]> bytes;
    std::size_t nSize;
};
