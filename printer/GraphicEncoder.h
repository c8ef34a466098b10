// The printer's bitmap graphic commands: the uncompressed form ("LD") and the run-length compressed
// form ("LCR" and a zero byte), each a header of little-endian 16-bit numbers followed by the picture's
// rows of dots, top row first. Free functions; one thread per picture.
#pragma once

#include <cstddef>
#include <vector>

#include "CPixelBuffer.h"
#include "CZPNQueue.h"

// Appends the header: x, y, bytes per row and rows, each written as its low 16 bits.
void AppendGraphicHeader(CZPNQueue& out, bool bCompressed, int x, int y, int nBytesPerRow, int nRows);

// Packs the picture into rows of ceil(width / 8) bytes, the leftmost pixel in the high bit and a set bit
// for a printed dot. Without alpha a pixel is blank when red, green and blue are all at least the
// threshold; with alpha, when it is fully transparent or its red, green and blue are all non-zero and
// at least the threshold. False when memory is short.
bool PackRows(const CPixelBuffer& picture, int nThreshold, std::vector<unsigned char>& rows);

// Run-length encodes the bytes as one stream: a 0x00 or 0xFF byte starts a run, written as the byte and
// the run's length (at most 255, longer stretches being several runs); any other byte is copied.
void RunLengthEncode(const unsigned char* pBytes, std::size_t nCount, std::vector<unsigned char>& out);

// Packs the picture with the threshold and appends header and rows, compressed or not. False (nothing
// appended) when memory is short or the graphic would be too large for the buffer.
bool AppendGraphic(CZPNQueue& out, const CPixelBuffer& picture, int x, int y, int nThreshold,
                   bool bCompressed);
