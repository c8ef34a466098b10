/*
 * Fills one picture from a file, from bytes in memory or from a finished pixel buffer. Each path
 * ends by copying the picture's size into the object's own fields, on failure too. The reason for
 * a failed decode goes to the trace, and the caller gets only a bool.
 */
#include "CZPNImage.h"

#include "ImageDecoder.h"
#include "ProgramLocation.h"
#include "Trace.h"

// The decoders give rows top first already, so a loaded picture needs no flip to have row 0 on top.

bool CZPNImage::Load(const XStringA& path)
{
    XStringA error;
    if (!FileExists(path, false)) {
        error = "file not found";
    } else if (DecodeImageFile(path, m_image, error)) {
        UpdateSize();
        return true;
    }
    // A failed load also gives up the picture held before, even when the file was missing and no
    // decoding took place.
    m_image.Release();
    UpdateSize();
    TRACE_ERROR("CZPNImage::Load", "%@: %@", path, error);
    return false;
}

bool CZPNImage::LoadFromMemory(const unsigned char* pBytes, int nLength)
{
    XStringA error;
    const bool bLoaded = DecodeImageBytes(pBytes, nLength, m_image, error);
    UpdateSize();
    if (!bLoaded) TRACE_ERROR("CZPNImage::LoadFromMemory", "%d bytes: %@", nLength, error);
    return bLoaded;
}

bool CZPNImage::LoadFromBitmap(CPixelBuffer&& bitmap)
{
    m_image = std::move(bitmap);
    UpdateSize();
    return m_image.IsValid();
}

void CZPNImage::UpdateSize()
{
    m_nWidth = m_image.GetWidth();
    m_nHeight = m_image.GetHeight();
}
