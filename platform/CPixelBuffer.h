// A picture as the project's own 32-bit pixels: rows top first, each pixel 0xAARRGGBB with straight
// (not premultiplied) alpha, and the size limits every picture obeys. The image decoder and the text
// painter fill it; the label image code works on it. One thread at a time.
#pragma once

#include <cstdint>
#include <memory>

class CPixelBuffer
{
public:
    // The largest picture taken: each side at most kMaxSide pixels and at most kMaxBytes of pixels.
    static constexpr int kMaxSide = 16000;
    static constexpr std::int64_t kMaxBytes = 256LL * 1024 * 1024;

    static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr std::uint32_t kBlack = 0xFF000000u;

    CPixelBuffer() = default;
    CPixelBuffer(CPixelBuffer&& other) noexcept;
    CPixelBuffer& operator=(CPixelBuffer&& other) noexcept;
    CPixelBuffer(const CPixelBuffer&) = delete;
    CPixelBuffer& operator=(const CPixelBuffer&) = delete;
    // Wipes the pixels before releasing them.
    ~CPixelBuffer();

    // True when a picture of that size stays within the limits (and is not empty).
    static bool FitsLimits(std::int64_t width, std::int64_t height);
    // Replaces the picture by an uninitialised one of that size, no alpha, 32 bits; false (and an empty
    // buffer) when the size is outside the limits or memory is short.
    bool Allocate(int width, int height);
    // Makes the buffer empty.
    void Release();
    // Takes the other buffer's picture and gives it this one's.
    void Swap(CPixelBuffer& other) noexcept;

    bool IsValid() const { return m_pPixels != nullptr; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    std::int64_t GetPixelCount() const { return static_cast<std::int64_t>(m_nWidth) * m_nHeight; }

    // Whether the alpha byte of the pixels means anything; without it the alpha bytes are ignored.
    bool HasAlpha() const { return m_bAlpha; }
    void SetAlpha(bool bAlpha) { m_bAlpha = bAlpha; }
    // The colour depth the picture had at its source (1 for two-colour pictures); a picture reduced to
    // black and white here is 1 as well.
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    void SetBitsPerPixel(int nBits) { m_nBitsPerPixel = nBits; }

    std::uint32_t* Row(int y) { return m_pPixels.get() + static_cast<std::int64_t>(y) * m_nWidth; }
    const std::uint32_t* Row(int y) const
    {
        return m_pPixels.get() + static_cast<std::int64_t>(y) * m_nWidth;
    }
    std::uint32_t* Data() { return m_pPixels.get(); }
    const std::uint32_t* Data() const { return m_pPixels.get(); }
    // Sets every pixel to one colour.
    void Fill(std::uint32_t colour);

private:
    std::unique_ptr<std::uint32_t[]> m_pPixels;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bAlpha = false;
    int m_nBitsPerPixel = 32;
};

// The parts of a pixel.
constexpr int PixelAlpha(std::uint32_t p)
{
    return static_cast<int>(p >> 24);
}
constexpr int PixelRed(std::uint32_t p)
{
    return static_cast<int>((p >> 16) & 0xFF);
}
constexpr int PixelGreen(std::uint32_t p)
{
    return static_cast<int>((p >> 8) & 0xFF);
}
constexpr int PixelBlue(std::uint32_t p)
{
    return static_cast<int>(p & 0xFF);
}
constexpr std::uint32_t MakePixel(int a, int r, int g, int b)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}
// The luminance 0-255 of a pixel's colour (weights 0.299, 0.587, 0.114 in tenths of a thousandth).
constexpr int PixelGrey(std::uint32_t p)
{
    return (PixelRed(p) * 306 + PixelGreen(p) * 601 + PixelBlue(p) * 117) >> 10;
}
