// The labels of one preview on their sheet (as EncodeSheetPng lays them out, one under the other):
// holds at most a number of labels and a sheet of at most a number of dots, and says so before each
// label is drawn, so that a label that would not fit is never allocated. One thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "PreviewLabel.h"
#include "XStringA.h"

class CPreviewSheet
{
public:
    // REQUIRES: nMaxLabels > 0, nMaxDots > 0.
    CPreviewSheet(int nMaxLabels, std::int64_t nMaxDots);

    // The interpreter's size check: true when a label of that size joins the sheet. False once the sheet
    // holds its most labels (later labels are left out), or when the sheet with it would exceed its
    // dots (IsTooLarge).
    bool Admit(int nWidth, int nHeight);
    // Keeps the picture of a label Admit let in.
    void Add(PreviewLabel& label);
    bool IsEmpty() const { return m_labels.empty(); }
    int GetCount() const { return static_cast<int>(m_labels.size()); }
    // Whether a label was refused for its dots, and the sheet it would have made.
    bool IsTooLarge() const { return m_nRefusedWidth > 0; }
    int GetRefusedWidth() const { return m_nRefusedWidth; }
    std::int64_t GetRefusedHeight() const { return m_nRefusedHeight; }
    std::int64_t GetMaxDots() const { return m_nMaxDots; }
    bool Encode(std::vector<unsigned char>& png, XStringA& error) const;

private:
    const int m_nMaxLabels;
    const std::int64_t m_nMaxDots;
    int m_nAdmitted = 0;
    int m_nWidth = 0;
    std::int64_t m_nHeight = 0;
    int m_nRefusedWidth = 0;
    std::int64_t m_nRefusedHeight = 0;
    std::vector<PreviewLabel> m_labels;
};
