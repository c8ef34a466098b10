// Changes of a picture's size and orientation: nearest-pixel resampling and turns by quarter turns.
// Free functions on the caller's picture; one thread per picture.
#pragma once

#include "CPixelBuffer.h"

// Resamples to the new size, each new pixel taking the source pixel its position falls on. False (and
// the picture unchanged) when the size is outside the pixel buffer's limits or memory is short.
bool ResampleNearest(CPixelBuffer& picture, int nNewWidth, int nNewHeight);

// Turns the picture by quarter turns clockwise as it is seen (1: the top goes to the right; 2: upside
// down; 3: the top goes to the left). False (and the picture unchanged) when memory is short.
bool RotateQuarterTurns(CPixelBuffer& picture, int nQuarterTurns);
