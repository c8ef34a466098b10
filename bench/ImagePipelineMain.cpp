// One picture file through the label image pipeline as a print of it runs: decode, Floyd-Steinberg
// dithering, threshold, packing and run-length compression, the graphic written to a file. The image
// benchmark times this program against GraphicsMagick converting the same file to a dithered bitmap.
// With --report it also prints the picture's size, the graphic's size compressed and uncompressed, and
// the memory the process held before decoding, after decoding and at its peak.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "CLabelImage.h"

namespace {

// A "VmRSS:"/"VmHWM:" value of /proc/self/status in kB, or -1.
long StatusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t nKey = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, nKey, key) == 0) return std::stol(line.substr(nKey));
    }
    return -1;
}

int Usage()
{
    std::fprintf(stderr, "usage: image_pipeline [--report] IN OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int nArg = 1;
    const bool bReport = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    if (bReport) ++nArg;
    if (argc - nArg != 2) return Usage();

    const long nBaselineKb = StatusKb("VmHWM:");
    CLabelImage image;
    if (!image.Load(argv[nArg])) {
        std::fprintf(stderr, "image_pipeline: %s cannot be loaded\n", argv[nArg]);
        return 1;
    }
    const long nDecodedKb = StatusKb("VmRSS:");
    const int nWidth = image.GetWidth(), nHeight = image.GetHeight();
    if (!image.MakeGraphic(0, 0, CLabelImage::kOwnWidth, 0, true)) {
        std::fprintf(stderr, "image_pipeline: no graphic\n");
        return 1;
    }
    std::ofstream out(argv[nArg + 1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.GetData().GetData()), image.GetData().GetLength());
    if (!out) return 1;

    if (bReport) {
        const long nPeakKb = StatusKb("VmHWM:");
        const long long nUncompressed = 10LL + static_cast<long long>((nWidth + 7) / 8) * nHeight;
        const double dPixels = static_cast<double>(nWidth) * nHeight;
        const double dPictureKb = dPixels * 4 / 1024;
        std::printf("picture %d x %d\n", nWidth, nHeight);
        std::printf("graphic compressed %d bytes, uncompressed %lld bytes (%.1f%%)\n",
                    image.GetData().GetLength(), nUncompressed,
                    100.0 * image.GetData().GetLength() / nUncompressed);
        std::printf("memory before decoding %ld kB, after decoding %ld kB, peak %ld kB\n", nBaselineKb,
                    nDecodedKb, nPeakKb);
        std::printf("peak above baseline and decoded picture: %.2f bytes per pixel\n",
                    (static_cast<double>(nPeakKb - nBaselineKb) - dPictureKb) * 1024 / dPixels);
    }
    return 0;
}
