// A two-colour picture of a label, or of one item before it is placed: rows of packed bits, the leftmost
// dot in the high bit, a set bit a printed (black) dot. Every write is clipped to the picture. One
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CMonoRaster
{
public:
    // How a filled area combines with the dots already there.
    enum class Ink { kBlack, kWhite, kInvert };

    CMonoRaster() = default;

    // Replaces the picture by a white one of that size; false (and an empty picture) for a size that is
    // not positive or when memory is short.
    bool Allocate(int nWidth, int nHeight);
    bool IsEmpty() const { return m_nWidth == 0; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetStride() const { return m_nStride; }
    const unsigned char* Row(int y) const { return m_bytes.data() + static_cast<std::size_t>(y) * m_nStride; }
    const unsigned char* Data() const { return m_bytes.data(); }

    bool Get(int x, int y) const;
    void Set(int x, int y, Ink ink = Ink::kBlack);
    // Fills the dots x0 <= x < x1, y0 <= y < y1 (64-bit so that far-off items cannot overflow); true
    // when any part of it lay inside the picture.
    bool FillRect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, Ink ink = Ink::kBlack);
    // Sets the dots of nBits packed bits (high bit first) into row y from column x on, as black over
    // what is there; bits outside the picture are dropped.
    void OrBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits);
    // The same, making the dots of the set bits white.
    void ClearBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits);
    // Turns the picture by half a turn in place.
    void RotateHalfTurn();
    // The smallest box holding every black dot: false when there is none.
    bool InkBox(int& x0, int& y0, int& x1, int& y1) const;
    std::int64_t CountBlack() const;

private:
    void FillSpan(int y, int x0, int x1, Ink ink);
    void PutBits(std::int64_t x, std::int64_t y, const unsigned char* pBits, int nBits, bool bBlack);

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStride = 0;
    std::vector<unsigned char> m_bytes;
};
