/*
 * Writes pictures down to pure black and white pixels by colour sum, by error diffusion, or by a
 * threshold per box, and computes thresholds from grey histograms. ThresholdOfHistogram collects
 * the occupied grey levels, gives the same list to the Otsu and entropy searches and averages
 * their answers; OptimalThreshold calls it once, AdaptiveThreshold once per box and once for the
 * whole picture. The three functions that change pixels finish by calling MarkBlackWhite.
 */
#include "ImageThresholds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

using Histogram = std::array<std::uint32_t, 256>;

// The answer when fewer than two grey levels occur, and the starting value of both searches.
constexpr int kSingleLevelThreshold = 128;

// Otsu: the split that maximises the between-class variance. Splits lie between two occupied levels;
// the result is the first level of the light class, halfway between them.
int OtsuThreshold(const Histogram& histogram, const std::vector<int>& levels)
{
    double dTotal = 0, dSum = 0;
    for (int level : levels) {
        dTotal += histogram[level];
        dSum += static_cast<double>(histogram[level]) * level;
    }
    // A variance cannot be negative, so starting from -1 lets the first split win.
    double dBest = -1, dDarkCount = 0, dDarkSum = 0;
    int nBest = kSingleLevelThreshold;
    // Stopping before the last level leaves the light class at least one pixel, and listing
    // occupied levels alone keeps the dark class non-empty, so neither division below meets a
    // zero.
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        dDarkCount += histogram[levels[i]];
        dDarkSum += static_cast<double>(histogram[levels[i]]) * levels[i];
        const double dLightCount = dTotal - dDarkCount;
        const double dDiff = dDarkSum / dDarkCount - (dSum - dDarkSum) / dLightCount;
        const double dVariance = dDarkCount * dLightCount * dDiff * dDiff;
        if (dVariance > dBest) {
            dBest = dVariance;
            // Levels 10 and 20 give 15. Neighbours 10 and 11 give 11; without the + 1 the result
            // would be 10 and level 10 would turn light.
            nBest = (levels[i] + levels[i + 1] + 1) / 2;
        }
    }
    return nBest;
}

// Kapur: the split that maximises the sum of the two classes' entropies.
int EntropyThreshold(const Histogram& histogram, const std::vector<int>& levels)
{
    double dTotal = 0;
    for (int level : levels) dTotal += histogram[level];
    // With p the level's share, a class of total share P has entropy ln P - (sum of p ln p) / P.
    double dAllPLogP = 0;
    // An unoccupied level would ask for the logarithm of 0; the list has none.
    for (int level : levels) {
        const double p = histogram[level] / dTotal;
        dAllPLogP += p * std::log(p);
    }
    double dBest = -1e300, dDarkShare = 0, dDarkPLogP = 0;
    int nBest = kSingleLevelThreshold;
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) {
        const double p = histogram[levels[i]] / dTotal;
        dDarkShare += p;
        dDarkPLogP += p * std::log(p);
        const double dLightShare = 1.0 - dDarkShare;
        // Rounding in the running sum can bring the dark share to 1 early, and the logarithm below
        // needs a positive light share.
        if (dLightShare <= 0) break;
        const double dEntropy = std::log(dDarkShare) - dDarkPLogP / dDarkShare + std::log(dLightShare) -
                                (dAllPLogP - dDarkPLogP) / dLightShare;
        if (dEntropy > dBest) {
            dBest = dEntropy;
            nBest = (levels[i] + levels[i + 1] + 1) / 2;
        }
    }
    return nBest;
}

int ThresholdOfHistogram(const Histogram& histogram)
{
    std::vector<int> levels;
    levels.reserve(256);
    for (int level = 0; level < 256; ++level)
        if (histogram[level] != 0) levels.push_back(level);
    // Also covers an empty histogram, as when alpha leaves no pixel to count.
    if (levels.size() < 2) return kSingleLevelThreshold;
    // The + 1 rounds a half up: 100 and 103 give 102.
    return (OtsuThreshold(histogram, levels) + EntropyThreshold(histogram, levels) + 1) / 2;
}

void MarkBlackWhite(CPixelBuffer& picture)
{
    picture.SetAlpha(false);
    picture.SetBitsPerPixel(1);
}

}  // namespace

void ReduceToBlackWhite(CPixelBuffer& picture)
{
    // The nearer of (0,0,0) and (255,255,255) in RGB distance is white exactly when R+G+B > 382.5.
    std::uint32_t* p = picture.Data();
    const std::int64_t n = picture.GetPixelCount();
    for (std::int64_t i = 0; i < n; ++i) {
        // The sum 127+127+128 = 382 turns black and 383 turns white. Alpha plays no part, so a
        // transparent pixel goes by its stored colour.
        const int nSum = PixelRed(p[i]) + PixelGreen(p[i]) + PixelBlue(p[i]);
        p[i] = nSum >= 383 ? CPixelBuffer::kWhite : CPixelBuffer::kBlack;
    }
    MarkBlackWhite(picture);
}

bool DitherFloydSteinberg(CPixelBuffer& picture)
{
    if (!picture.IsValid()) return false;
    const int nWidth = picture.GetWidth();
    // Errors in sixteenths, for this row and the next, with a spare column on either side.
    std::unique_ptr<int[]> errors(new (std::nothrow) int[2 * (static_cast<std::size_t>(nWidth) + 2)]());
    if (errors == nullptr) return false;
    // Index -1 and index nWidth are both valid in each row. For width 4 the block has 12 entries,
    // with pThis at 1 and pNext at 7.
    int* pThis = errors.get() + 1;
    int* pNext = pThis + nWidth + 2;

    for (int y = 0; y < picture.GetHeight(); ++y) {
        std::uint32_t* pRow = picture.Row(y);
        for (int x = 0; x < nWidth; ++x) {
            const int nWanted = PixelGrey(pRow[x]) + pThis[x] / 16;
            const bool bWhite = nWanted >= 128;
            pRow[x] = bWhite ? CPixelBuffer::kWhite : CPixelBuffer::kBlack;
            // Grey 100 turns black and leaves error 100; the right neighbour gets 700 sixteenths,
            // so a grey 100 there counts as 143 and turns white with error -112.
            const int nError = nWanted - (bWhite ? 255 : 0);
            // The shares 7, 3, 5 and 1 make up sixteen sixteenths; whatever falls in a spare
            // column is dropped.
            pThis[x + 1] += nError * 7;
            pNext[x - 1] += nError * 3;
            pNext[x] += nError * 5;
            pNext[x + 1] += nError;
        }
        std::swap(pThis, pNext);
        // After the swap pNext still holds the finished row's errors, which would otherwise leak
        // into the row after next.
        std::fill(pNext - 1, pNext + nWidth + 1, 0);
    }
    MarkBlackWhite(picture);
    return true;
}

int OptimalThreshold(const CPixelBuffer& picture)
{
    Histogram histogram{};
    const std::uint32_t* p = picture.Data();
    const std::int64_t n = picture.GetPixelCount();
    const bool bAlpha = picture.HasAlpha();
    for (std::int64_t i = 0; i < n; ++i) {
        if (bAlpha && PixelAlpha(p[i]) == 0) continue;
        ++histogram[PixelGrey(p[i])];
    }
    return ThresholdOfHistogram(histogram);
}

bool AdaptiveThreshold(CPixelBuffer& picture, int nBox, int nBias, double dBalance)
{
    if (!picture.IsValid() || nBox < 8) return false;
    const int nWidth = picture.GetWidth();
    const int nHeight = picture.GetHeight();
    // Rounds up, so width 100 with box 32 gives 4 boxes, the last 4 pixels wide.
    const int nBoxesAcross = (nWidth + nBox - 1) / nBox;
    const int nBoxesDown = (nHeight + nBox - 1) / nBox;

    // First pass, one band of boxes at a time: each box's own threshold, and the whole picture's
    // histogram as the sum of the boxes'.
    Histogram global{};
    std::vector<Histogram> band(static_cast<std::size_t>(nBoxesAcross));
    std::vector<int> local(static_cast<std::size_t>(nBoxesAcross) * nBoxesDown);
    for (int nBand = 0; nBand < nBoxesDown; ++nBand) {
        for (Histogram& h : band) h.fill(0);
        const int nBottom = std::min(nHeight, (nBand + 1) * nBox);
        for (int y = nBand * nBox; y < nBottom; ++y) {
            const std::uint32_t* pRow = picture.Row(y);
            for (int b = 0, x = 0; b < nBoxesAcross; ++b) {
                Histogram& h = band[b];
                // x runs on from box to box, so each box starts where the one before ended.
                for (const int nEnd = std::min(nWidth, x + nBox); x < nEnd; ++x) ++h[PixelGrey(pRow[x])];
            }
        }
        for (int b = 0; b < nBoxesAcross; ++b) {
            local[static_cast<std::size_t>(nBand) * nBoxesAcross + b] = ThresholdOfHistogram(band[b]);
            for (int level = 0; level < 256; ++level) global[level] += band[b][level];
        }
    }

    // Second pass: every pixel against its box's mix of the two thresholds.
    const double dGlobal = ThresholdOfHistogram(global);
    std::vector<int> thresholds(local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        // With bias 0, balance 0.25, a box threshold of 100 and a global one of 140, the mix is 75
        // + 35 = 110.
        const double dMixed = nBias + (1.0 - dBalance) * local[i] + dBalance * dGlobal;
        // 0 turns a whole box white and 256 a whole box black, since grey stops at 255.
        thresholds[i] = std::clamp(static_cast<int>(std::lround(dMixed)), 0, 256);
    }
    // Writing waits for this pass because the histograms above need the original greys.
    for (int y = 0; y < nHeight; ++y) {
        std::uint32_t* pRow = picture.Row(y);
        const int* pThresholds = thresholds.data() + static_cast<std::size_t>(y / nBox) * nBoxesAcross;
        for (int b = 0, x = 0; b < nBoxesAcross; ++b) {
            const int t = pThresholds[b];
            for (const int nEnd = std::min(nWidth, x + nBox); x < nEnd; ++x)
                pRow[x] = PixelGrey(pRow[x]) >= t ? CPixelBuffer::kWhite : CPixelBuffer::kBlack;
        }
    }
    MarkBlackWhite(picture);
    return true;
}
