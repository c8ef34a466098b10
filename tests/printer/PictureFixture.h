// Small pictures drawn as text for the label image tests ('#' black, '.' white, any other character
// grey or transparent as the helper says), and the bytes of a graphic command read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CPixelBuffer.h"
#include "CZPNQueue.h"

inline CPixelBuffer MakePicture(const std::vector<std::string>& rows, std::uint32_t other = 0x00FF0000u,
                                bool bAlpha = false)
{
    CPixelBuffer picture;
    picture.Allocate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const char c = rows[y][x];
            picture.Row(y)[x] = c == '#' ? CPixelBuffer::kBlack : c == '.' ? CPixelBuffer::kWhite : other;
        }
    }
    picture.SetAlpha(bAlpha);
    return picture;
}

inline CPixelBuffer MakeFilled(int nWidth, int nHeight, std::uint32_t colour)
{
    CPixelBuffer picture;
    picture.Allocate(nWidth, nHeight);
    picture.Fill(colour);
    return picture;
}

inline std::vector<unsigned char> Bytes(const CZPNQueue& queue)
{
    return {queue.GetData(), queue.GetData() + queue.GetLength()};
}

// The fields of a graphic command: its header numbers and the bytes after the header.
struct Graphic
{
    bool bCompressed = false;
    int x = 0, y = 0, nBytesPerRow = 0, nRows = 0;
    std::vector<unsigned char> body;
};

// A graphic command's header: its name and x, y, bytes per row and rows as little-endian 16-bit words.
inline std::string GraphicHeader(bool bCompressed, int x, int y, int nBytesPerRow, int nRows)
{
    std::string strHeader = bCompressed ? std::string("LCR\0", 4) : std::string("LD");
    for (int nWord : {x, y, nBytesPerRow, nRows}) {
        strHeader += static_cast<char>(nWord & 0xFF);
        strHeader += static_cast<char>((nWord >> 8) & 0xFF);
    }
    return strHeader;
}

inline Graphic ReadGraphic(const std::vector<unsigned char>& bytes)
{
    Graphic g;
    g.bCompressed = bytes.size() >= 4 && bytes[1] == 'C';
    const std::size_t nOffset = g.bCompressed ? 4 : 2;
    if (bytes.size() < nOffset + 8) return g;
    auto word = [&](std::size_t i) { return bytes[nOffset + i] | (bytes[nOffset + i + 1] << 8); };
    g.x = word(0);
    g.y = word(2);
    g.nBytesPerRow = word(4);
    g.nRows = word(6);
    g.body.assign(bytes.begin() + static_cast<long>(nOffset + 8), bytes.end());
    return g;
}

inline int CountSetBits(const std::vector<unsigned char>& bytes)
{
    int n = 0;
    for (unsigned char b : bytes) n += __builtin_popcount(b);
    return n;
}
