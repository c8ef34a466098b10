// A previewed label as PNG: one picture, or several labels one under the other on one sheet. Free
// functions; any thread.
#pragma once

#include <vector>

#include "PreviewLabel.h"
#include "XStringA.h"

bool WriteLabelPng(const PreviewLabel& label, const XStringA& path, XStringA& error);
bool EncodeLabelPng(const PreviewLabel& label, std::vector<unsigned char>& png, XStringA& error);
// The labels one under the other, kSheetGap white dots apart, on a sheet as wide as the widest.
bool EncodeSheetPng(const std::vector<PreviewLabel>& labels, std::vector<unsigned char>& png,
                    XStringA& error);

inline constexpr int kSheetGap = 16;
