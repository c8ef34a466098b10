/*
 * Holds a black-and-white picture as packed bits and offers the drawing steps the label code is
 * built on. A set bit is black, the highest bit of a byte is the leftmost dot, and rows are padded
 * to whole words. Drawing clips to the picture, so callers may pass boxes and rows that hang over
 * an edge. FillRect works through FillSpan, while OrBits and ClearBits share PutBits, which
 * RotateHalfTurn also uses to write its turned rows.
 */
#include "CMonoRaster.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {

// Swaps halves, then pairs, then single bits: 0x16 becomes 0x61, 0x94 and finally 0x68.
unsigned char ReverseBits(unsigned char b)
{
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

void Apply(unsigned char& byte, unsigned char mask, CMonoRaster::Ink ink)
{
    switch (ink) {
        case CMonoRaster::Ink::kBlack:
            byte |= mask;
            break;
        case CMonoRaster::Ink::kWhite:
            byte &= static_cast<unsigned char>(~mask);
            break;
        case CMonoRaster::Ink::kInvert:
            byte ^= mask;
            break;
    }
}

}  // namespace

// The old picture is dropped first and the sizes are set only after the memory is there, so a
// failure leaves a consistent empty picture. A new one is all white.
bool CMonoRaster::Allocate(int nWidth, int nHeight)
{
    m_bytes.clear();
    m_nWidth = m_nHeight = m_nStride = 0;
    if (nWidth <= 0 || nHeight <= 0) return false;
    // Rows are whole 32-bit words, the alignment picture libraries expect.
    const int nStride = (nWidth + 31) / 32 * 4;
    try {
        m_bytes.assign(static_cast<std::size_t>(nStride) * static_cast<std::size_t>(nHeight), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nStride = nStride;
    return true;
}

bool CMonoRaster::Get(int x, int y) const
{
    // Dots outside the picture read as white.
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return false;
    return (Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

void CMonoRaster::Set(int x, int y, Ink ink)
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    Apply(m_bytes[static_cast<std::size_t>(y) * m_nStride + (x >> 3)],
          static_cast<unsigned char>(0x80 >> (x & 7)), ink);
}

// Does no clipping: the caller must pass a row and a range inside the picture.
void CMonoRaster::FillSpan(int y, int x0, int x1, Ink ink)
{
    unsigned char* pRow = m_bytes.data() + static_cast<std::size_t>(y) * m_nStride;
    int x = x0;
    // The partial byte at the start, whole bytes, then the partial byte at the end.
    while (x < x1 && (x & 7) != 0) {
        Apply(pRow[x >> 3], static_cast<unsigned char>(0x80 >> (x & 7)), ink);
        ++x;
    }
    for (; x + 8 <= x1; x += 8) Apply(pRow[x >> 3], 0xFF, ink);
    for (; x < x1; ++x) Apply(pRow[x >> 3], static_cast<unsigned char>(0x80 >> (x & 7)), ink);
}

bool CMonoRaster::FillRect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Ink ink)
{
    // Clipping in 64 bits makes the later casts to int lossless.
    x0 = std::max<std::int64_t>(x0, 0);
    y0 = std::max<std::int64_t>(y0, 0);
    x1 = std::min<std::int64_t>(x1, m_nWidth);
    y1 = std::min<std::int64_t>(y1, m_nHeight);
    if (x0 >= x1 || y0 >= y1) return false;
    for (auto y = y0; y < y1; ++y)
        FillSpan(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1), ink);
    return true;
}

void CMonoRaster::OrBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits)
{
    PutBits(x, y, pBits, nBits, true);
}

void CMonoRaster::ClearBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits)
{
    PutBits(x, y, pBits, nBits, false);
}

void CMonoRaster::PutBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits, bool bBlack)
{
    if (y < 0 || y >= m_nHeight || nBits <= 0) return;
    unsigned char* pRow = m_bytes.data() + static_cast<std::size_t>(y) * m_nStride;
    // Source bits nFirst up to nLast land on the picture. At x = 90 on a width of 100, a 24-bit
    // row keeps bits 0 to 9; at x = -3 bit 3 is the first to land, on dot 0.
    const std::int64_t nFirst = std::max<std::int64_t>(0, -x);
    const std::int64_t nLast = std::min<std::int64_t>(nBits, m_nWidth - x);
    if (nFirst >= nLast) return;
    if (x >= 0) {
        // Whole source bytes, the last one masked to the bits that land on the picture, each spread over
        // the one or two bytes it falls on (the carry); a masked bit never reaches beyond the width.
        const int nShift = static_cast<int>(x & 7);
        const int nBytes = static_cast<int>((nLast + 7) / 8);
        const int nTail = static_cast<int>(nLast & 7);
        unsigned char* pOut = pRow + (x >> 3);
        unsigned carry = 0;
        for (int i = 0; i < nBytes; ++i) {
            unsigned b = pBits[i];
            if (i == nBytes - 1 && nTail != 0) b &= 0xFFu << (8 - nTail);
            const auto mask = static_cast<unsigned char>((b >> nShift) | carry);
            // Holds the bits pushed out on the right, moved to the top of the next byte. With a
            // shift of 0 it is always 0.
            carry = (b << (8 - nShift)) & 0xFFu;
            pOut[i] = bBlack ? static_cast<unsigned char>(pOut[i] | mask)
                             : static_cast<unsigned char>(pOut[i] & ~mask);
        }
        // Writing just when a bit is left over matters at the end of the last row, where
        // pOut[nBytes] may lie past the buffer.
        if (carry != 0) {
            const auto mask = static_cast<unsigned char>(carry);
            pOut[nBytes] = bBlack ? static_cast<unsigned char>(pOut[nBytes] | mask)
                                  : static_cast<unsigned char>(pOut[nBytes] & ~mask);
        }
        return;
    }
    auto put = [bBlack](unsigned char& byte, unsigned char mask) {
        if (bBlack) {
            byte |= mask;
        } else {
            byte &= static_cast<unsigned char>(~mask);
        }
    };
    // A row that starts left of the picture goes bit by bit; zero bits leave the picture as it is.
    for (std::int64_t i = nFirst; i < nLast; ++i) {
        if ((pBits[i >> 3] & (0x80 >> (i & 7))) == 0) continue;
        const std::int64_t nx = x + i;
        put(pRow[nx >> 3], static_cast<unsigned char>(0x80 >> (nx & 7)));
    }
}

void CMonoRaster::RotateHalfTurn()
{
    if (IsEmpty()) return;
    CMonoRaster turned;
    // Without memory for the second picture this one stays unturned.
    if (!turned.Allocate(m_nWidth, m_nHeight)) return;
    const int nRowBytes = (m_nWidth + 7) / 8;
    // A width of 100 takes 13 bytes with 4 padding bits. After reversal, old dot 99 is bit 4, and
    // writing at -4 puts it on dot 0.
    const int nPad = nRowBytes * 8 - m_nWidth;
    std::vector<unsigned char> reversed(static_cast<std::size_t>(nRowBytes));
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* pIn = Row(y);
        for (int i = 0; i < nRowBytes; ++i)
            reversed[static_cast<std::size_t>(nRowBytes - 1 - i)] = ReverseBits(pIn[i]);
        // The reversed row starts with the padding bits of the old end: shift them out.
        turned.OrBits(-nPad, m_nHeight - 1 - y, reversed.data(), nRowBytes * 8);
    }
    *this = std::move(turned);
}

// The box is inclusive: x1 and y1 are the last black column and row, not one past them as in
// FillRect. A blank picture gives false and x1 = -1.
bool CMonoRaster::InkBox(int& x0, int& y0, int& x1, int& y1) const
{
    x0 = m_nWidth;
    y0 = m_nHeight;
    x1 = y1 = -1;
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            if (!Get(x, y)) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    return x1 >= 0;
}

std::int64_t CMonoRaster::CountBlack() const
{
    std::int64_t n = 0;
    const int nRowBytes = (m_nWidth + 7) / 8;
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* pRow = Row(y);
        for (int i = 0; i < nRowBytes; ++i) {
            unsigned char b = pRow[i];
            // Counts just the bits within the width: for 100 dots the last byte is masked with
            // 0xF0.
            if (i == nRowBytes - 1 && (m_nWidth & 7) != 0)
                b &= static_cast<unsigned char>(0xFF << (8 - (m_nWidth & 7)));
            n += std::popcount(static_cast<unsigned>(b));
        }
    }
    return n;
}
