// Decodes picture files and picture bytes (BMP, GIF, JPEG, PNG, TIFF, WebP, PBM/PGM/PPM; the format
// read from the content, never from the name) into the project's pixel buffer. Pictures above the
// buffer's limits are refused from their header, before any pixel is decoded. Safe from any thread.
#pragma once

#include "CPixelBuffer.h"
#include "XStringA.h"

// Each returns true with the picture in out (rows top first, straight alpha when the picture has
// any). On failure out is empty and error says why ("unknown image format", "image too large: ...").
bool DecodeImageFile(const XStringA& path, CPixelBuffer& out, XStringA& error);
bool DecodeImageBytes(const unsigned char* pBytes, int nLength, CPixelBuffer& out, XStringA& error);
