/*
 * Turns a picture into one printer graphic command. PackRows reduces the pixels to single bits,
 * RunLengthEncode optionally shortens them, and AppendGraphic puts the header and the resulting
 * body into the queue. The body is complete before the queue is touched, so running out of memory
 * while building it appends nothing. The working copies of the picture are wiped before their
 * memory is freed.
 */
#include "GraphicEncoder.h"

#include <climits>
#include <new>

#include "SecureWipe.h"

namespace {

// Low byte first: 300 (0x012C) is written as 2C 01. Higher bits are dropped, so 65536 becomes 0.
void PutWord(unsigned char* p, int nValue)
{
    p[0] = static_cast<unsigned char>(nValue & 0xFF);
    p[1] = static_cast<unsigned char>((nValue >> 8) & 0xFF);
}

bool IsBlank(std::uint32_t pixel, bool bAlpha, int t)
{
    const int r = PixelRed(pixel), g = PixelGreen(pixel), b = PixelBlue(pixel);
    if (!bAlpha) return r >= t && g >= t && b >= t;
    if (PixelAlpha(pixel) == 0) return true;
    // The non-zero tests matter only for a threshold of 0 or below: an opaque pure red pixel still
    // prints then, whereas without alpha every pixel would be blank.
    return r != 0 && g != 0 && b != 0 && r >= t && g >= t && b >= t;
}

void WipeAndFree(std::vector<unsigned char>& bytes)
{
    SecureWipe(bytes.data(), bytes.size());
    // Swapping with an empty vector releases the storage, which clear() would keep. The wipe must
    // come first, while the bytes are still owned.
    std::vector<unsigned char>().swap(bytes);
}

}  // namespace

void AppendGraphicHeader(CZPNQueue& out, bool bCompressed, int x, int y, int nBytesPerRow, int nRows)
{
    unsigned char header[12] = {'L', 'C', 'R', 0};
    int nOffset = 4;
    if (!bCompressed) {
        header[1] = 'D';
        // The numbers then start over the 'R' and the zero byte, making this header 10 bytes long
        // instead of 12.
        nOffset = 2;
    }
    PutWord(header + nOffset, x);
    PutWord(header + nOffset + 2, y);
    PutWord(header + nOffset + 4, nBytesPerRow);
    PutWord(header + nOffset + 6, nRows);
    out.Append(header, nOffset + 8);
}

bool PackRows(const CPixelBuffer& picture, int nThreshold, std::vector<unsigned char>& rows)
{
    const int nWidth = picture.GetWidth();
    const std::size_t nBytesPerRow = (static_cast<std::size_t>(nWidth) + 7) / 8;
    try {
        // The loop below only sets bits, so the buffer must start as zeros. This also leaves the
        // padding blank: a width of 10 takes 2 bytes, whose last 6 bits stay 0.
        rows.assign(nBytesPerRow * static_cast<std::size_t>(picture.GetHeight()), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool bAlpha = picture.HasAlpha();
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const std::uint32_t* pPixel = picture.Row(y);
        unsigned char* pOut = rows.data() + nBytesPerRow * static_cast<std::size_t>(y);
        for (int x = 0; x < nWidth; ++x) {
            if (!IsBlank(pPixel[x], bAlpha, nThreshold))
                pOut[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return true;
}

void RunLengthEncode(const unsigned char* pBytes, std::size_t nCount, std::vector<unsigned char>& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < nCount) {
        const unsigned char b = pBytes[i];
        if (b != 0x00 && b != 0xFF) {
            out.push_back(b);
            ++i;
            continue;
        }
        // A lone 0x00 or 0xFF still takes two bytes: 00 00 00 3C FF becomes 00 03 3C FF 01. A
        // stretch of 300 zero bytes becomes 00 FF 00 2D, runs of 255 and 45.
        std::size_t n = 1;
        while (n < 255 && i + n < nCount && pBytes[i + n] == b) ++n;
        out.push_back(b);
        out.push_back(static_cast<unsigned char>(n));
        i += n;
    }
}

bool AppendGraphic(CZPNQueue& out, const CPixelBuffer& picture, int x, int y, int nThreshold,
                   bool bCompressed)
{
    const int nBytesPerRow = (picture.GetWidth() + 7) / 8;
    std::vector<unsigned char> rows;
    if (!PackRows(picture, nThreshold, rows)) return false;

    std::vector<unsigned char> encoded;
    const std::vector<unsigned char>* pBody = &rows;
    if (bCompressed) {
        try {
            // The worst case doubles every byte.
            encoded.reserve(rows.size() * 2);
            // With the worst case reserved, the output never reallocates, which would free an
            // earlier block without wiping it.
            RunLengthEncode(rows.data(), rows.size(), encoded);
        } catch (const std::bad_alloc&) {
            WipeAndFree(rows);
            return false;
        }
        WipeAndFree(rows);
        pBody = &encoded;
    }

    bool bDone = false;
    // 12 is the longer header's size. Subtracting from INT_MAX avoids the int overflow that adding
    // the lengths could cause.
    if (pBody->size() <= static_cast<std::size_t>(INT_MAX - 12 - out.GetLength())) {
        const int nBefore = out.GetLength();
        AppendGraphicHeader(out, bCompressed, x, y, nBytesPerRow, picture.GetHeight());
        const int nBody = static_cast<int>(pBody->size());
        bDone = out.GetLength() > nBefore && (nBody == 0 || out.Append(pBody->data(), nBody) == nBody);
    }
    WipeAndFree(rows);
    WipeAndFree(encoded);
    return bDone;
}
