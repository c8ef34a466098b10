/*
 * Manages one picture's storage from size check to wiping. Allocate, move assignment and the
 * destructor all give up old pixels through Release, and moves go through Swap, so no pixels are
 * copied.
 */
#include "CPixelBuffer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "SecureWipe.h"

CPixelBuffer::CPixelBuffer(CPixelBuffer&& other) noexcept
{
    Swap(other);
}

CPixelBuffer& CPixelBuffer::operator=(CPixelBuffer&& other) noexcept
{
    if (this != &other) {
        // Emptied first, so that the swap leaves other empty instead of holding this buffer's old
        // picture.
        Release();
        Swap(other);
    }
    return *this;
}

CPixelBuffer::~CPixelBuffer()
{
    Release();
}

bool CPixelBuffer::FitsLimits(std::int64_t width, std::int64_t height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
    // The side limits alone are not enough: 10000 by 10000 passes them, but its 400,000,000 bytes
    // exceed the 268,435,456 allowed.
    return width * height * 4 <= kMaxBytes;
}

bool CPixelBuffer::Allocate(int width, int height)
{
    Release();
    if (!FitsLimits(width, height)) return false;
    m_pPixels.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(width) * height]);
    if (m_pPixels == nullptr) return false;
    m_nWidth = width;
    m_nHeight = height;
    m_bAlpha = false;
    m_nBitsPerPixel = 32;
    return true;
}

void CPixelBuffer::Release()
{
    // A rendered text is text on paper: its pixels are wiped like any other buffer that held text.
    if (m_pPixels != nullptr) SecureWipe(m_pPixels.get(), static_cast<std::size_t>(GetPixelCount()) * 4);
    // The wipe takes its length from the sides, so they are cleared only after it.
    m_pPixels.reset();
    m_nWidth = 0;
    m_nHeight = 0;
    m_bAlpha = false;
    m_nBitsPerPixel = 32;
}

void CPixelBuffer::Swap(CPixelBuffer& other) noexcept
{
    std::swap(m_pPixels, other.m_pPixels);
    std::swap(m_nWidth, other.m_nWidth);
    std::swap(m_nHeight, other.m_nHeight);
    std::swap(m_bAlpha, other.m_bAlpha);
    std::swap(m_nBitsPerPixel, other.m_nBitsPerPixel);
}

void CPixelBuffer::Fill(std::uint32_t colour)
{
    if (m_pPixels != nullptr) std::fill_n(m_pPixels.get(), GetPixelCount(), colour);
}
