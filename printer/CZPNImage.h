// A picture loaded for printing: from an image file, from image bytes, or from a rendered text; its
// size in pixels is kept in step with every operation that changes it. One thread at a time.
#pragma once

#include "CPixelBuffer.h"
#include "XStringA.h"

class CZPNImage
{
public:
    CZPNImage() = default;
    virtual ~CZPNImage() = default;
    CZPNImage(const CZPNImage&) = delete;
    CZPNImage& operator=(const CZPNImage&) = delete;

    // Loads an image file (relative paths from the working folder), the format read from its content.
    // False, with an error trace, for a missing or unreadable file, an unknown format, a damaged or too
    // large picture.
    bool Load(const XStringA& path);
    // The same for the bytes of an image file.
    bool LoadFromMemory(const unsigned char* pBytes, int nLength);
    // Takes a rendered picture (a text); false for an empty one.
    bool LoadFromBitmap(CPixelBuffer&& bitmap);

    bool IsLoaded() const { return m_image.IsValid(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

protected:
    CPixelBuffer& Picture() { return m_image; }
    const CPixelBuffer& Picture() const { return m_image; }
    // Refreshes the kept size after an operation on the picture.
    void UpdateSize();

private:
    CPixelBuffer m_image;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
