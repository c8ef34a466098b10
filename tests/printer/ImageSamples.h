// Image files for the loading tests, as Base64 text, and builders of damaged and oversized ones.
#pragma once

#include <cstdint>
#include <string>

#include "Base64Decoder.h"

namespace samples {

// 4 x 2 RGBA PNG. Row 0: opaque black, transparent red, transparent black, opaque white. Row 1: opaque
// white, transparent white, opaque black, opaque (10, 10, 10).
inline const char kRgbaPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAACXBIWXMAAA9hAAAPYQGoP6dpAAAAHElEQVQImSXBsQEAAAjDIOb+/"
    "28cBCivSg/a1gHpkg8Q0i32SQAAAABJRU5ErkJggg==";
// 10 x 3 grey PNG, white with black dots at columns 0, 3, 6 and 9 of row 1.
inline const char kGreyPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAoAAAADCAAAAACPVsGpAAAACXBIWXMAAA9hAAAPYQGoP6dpAAAAFUlEQVQImWP8zwADTIwMDFDEiB"
    "AFACqRAgfKBxz+AAAAAElFTkSuQmCC";
// 9 x 2 RGB pictures with a black top row and a white bottom row, as PNG and as BMP.
inline const char kRgb9Png[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAACCAIAAAAFNGGEAAAACXBIWXMAAA9hAAAPYQGoP6dpAAAAEklEQVQImWNgwA0Y////"
    "j0sOAE4GAv/vin5DAAAAAElFTkSuQmCC";
inline const char kRgb9Bmp[] =
    "Qk1uAAAAAAAAADYAAAAoAAAACQAAAAIAAAABABgAAAAAADgAAABhDwAAYQ8AAAAAAAAAAAAA////////////////////////////"
    "////////AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

inline std::string Decode(const char* base64)
{
    std::vector<unsigned char> bytes;
    DecodeBase64(base64, bytes);
    return {bytes.begin(), bytes.end()};
}

inline std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PutBigEndian(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PNG that declares the size in a well-formed header and then holds a few bytes of picture data:
// a decoder that believed it would need gigabytes.
inline std::string PngDeclaring(std::uint32_t nWidth, std::uint32_t nHeight)
{
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    PutBigEndian(chunk, nWidth);
    PutBigEndian(chunk, nHeight);
    chunk += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    PutBigEndian(png, 13);
    png += chunk;
    PutBigEndian(png, Crc32(chunk));
    std::string data = "IDAT";
    data += std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    PutBigEndian(png, 9);
    png += data;
    PutBigEndian(png, Crc32(data));
    png += std::string("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
    return png;
}

}  // namespace samples
