/*
 * Passes label pictures to the PNG writer, either directly or after copying several onto one
 * sheet. The sheet is built in two passes, first measuring and then copying, and both must count
 * the gaps alike.
 */
#include "LabelPng.h"

#include <algorithm>

#include "PngWriter.h"

bool WriteLabelPng(const PreviewLabel& label, const XStringA& path, XStringA& error)
{
    const CMonoRaster& p = label.picture;
    return WriteMonoPngFile(p.Data(), p.GetWidth(), p.GetHeight(), p.GetStride(), path, error);
}

bool EncodeLabelPng(const PreviewLabel& label, std::vector<unsigned char>& png, XStringA& error)
{
    const CMonoRaster& p = label.picture;
    return WriteMonoPng(p.Data(), p.GetWidth(), p.GetHeight(), p.GetStride(), png, error);
}

bool EncodeSheetPng(const std::vector<PreviewLabel>& labels, std::vector<unsigned char>& png, XStringA& error)
{
    // A single label needs no sheet, so it is neither copied nor held to the height limit below.
    if (labels.size() == 1) return EncodeLabelPng(labels.front(), png, error);
    int nWidth = 0;
    long long nHeight = 0;
    for (const PreviewLabel& label : labels) {
        nWidth = std::max(nWidth, label.picture.GetWidth());
        // The gap is added only once there is height above it: labels of 100 and 50 dots make 166.
        nHeight += label.picture.GetHeight() + (nHeight > 0 ? kSheetGap : 0);
    }
    CMonoRaster sheet;
    // The height is checked while still 64-bit, before the cast to int. An empty list ends here
    // too, since Allocate refuses a width of 0.
    if (nHeight > 1'000'000 || !sheet.Allocate(nWidth, static_cast<int>(nHeight))) {
        error = "the labels do not fit on one sheet";
        return false;
    }
    int y = 0;
    for (const PreviewLabel& label : labels) {
        for (int r = 0; r < label.picture.GetHeight(); ++r)
            sheet.OrBits(0, y + r, label.picture.Row(r), label.picture.GetWidth());
        y += label.picture.GetHeight() + kSheetGap;
    }
    return WriteMonoPng(sheet.Data(), sheet.GetWidth(), sheet.GetHeight(), sheet.GetStride(), png, error);
}
