// Turning a picture into black and white: plain reduction, Floyd-Steinberg error diffusion, and the
// automatic thresholds (whole picture, or adaptive per box). Free functions on the caller's picture;
// one thread per picture.
#pragma once

#include "CPixelBuffer.h"

// Each pixel becomes the nearer of black and white in colour; the picture is then black and white
// (1 bit per pixel) without alpha.
void ReduceToBlackWhite(CPixelBuffer& picture);

// Floyd-Steinberg error diffusion on the luminance, left to right and top to bottom, threshold 128;
// the picture is then black and white without alpha. False when memory is short (picture unchanged).
bool DitherFloydSteinberg(CPixelBuffer& picture);

// The grey level that best splits the picture's luminance into dark and light: the average of Otsu's
// between-class variance method and Kapur's maximum entropy method. Levels at or above the result are
// light; it lies in 1-255, and a picture of a single grey level gives 128. Fully transparent pixels of a
// picture with alpha are not counted.
int OptimalThreshold(const CPixelBuffer& picture);

// Turns the picture into black and white in place with a threshold for each box of nBox x nBox pixels:
// bias + (1 - balance) x the box's optimal threshold + balance x the whole picture's. False for an empty
// picture or a box under 8 pixels.
bool AdaptiveThreshold(CPixelBuffer& picture, int nBox, int nBias, double dBalance);
