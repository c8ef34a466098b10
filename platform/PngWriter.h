// Writes a two-colour picture (rows of packed bits, the leftmost pixel in the high bit, a set bit black)
// as a 1-bit PNG file or PNG bytes, through QtGui's PNG writer. Needs no GUI object; safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// REQUIRES: pRows holds nHeight rows of nStride bytes, nStride >= ceil(nWidth / 8).
// Each returns false with the reason in error when the picture is empty or cannot be written.
bool WriteMonoPng(const unsigned char* pRows, int nWidth, int nHeight, int nStride,
                  std::vector<unsigned char>& out, XStringA& error);
bool WriteMonoPngFile(const unsigned char* pRows, int nWidth, int nHeight, int nStride, const XStringA& path,
                      XStringA& error);
