// Reading hexadecimal text that a client wrote by hand into the bytes it stands for. Safe from any thread.
#pragma once

#include <vector>

#include "XStringA.h"

// Removes every space, then the white space at both ends, and decodes two digits (either case) per byte
// into bytes, which receives exactly the decoded bytes. False, with bytes emptied, when anything but an
// even number of hexadecimal digits remains. Text with nothing left decodes to no bytes and is true.
bool DecodeHexText(const XStringA& text, std::vector<unsigned char>& bytes);
