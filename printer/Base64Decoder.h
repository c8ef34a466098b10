// Decodes the Base64 text of an image (standard alphabet, "=" padding, one line) with OpenSSL's Base64
// filter over a memory source. Safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// The largest Base64 text decoded, 64 MiB; a longer one is refused before decoding.
inline constexpr int kMaxBase64Length = 64 * 1024 * 1024;

// The decoded length of a text of nLength characters: floor(3 x nLength / 4) less the "=" at its end
// (two when the last two characters are "=", one when only the last is).
int Base64DecodedLength(const char* pText, int nLength);

// Fills out with the decoded bytes and returns their count. 0 (out empty, and an error trace unless the
// text is empty) for an empty text, a text over kMaxBase64Length, or a text that does not decode to
// exactly the length its size promises (characters outside the alphabet, line breaks, a missing pad).
int DecodeBase64(const XStringA& text, std::vector<unsigned char>& out);
