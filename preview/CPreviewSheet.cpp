#include "CPreviewSheet.h"

#include <algorithm>

#include "LabelPng.h"

CPreviewSheet::CPreviewSheet(int nMaxLabels, std::int64_t nMaxDots)
    : m_nMaxLabels(std::max(1, nMaxLabels)), m_nMaxDots(std::max<std::int64_t>(1, nMaxDots))
{}

bool CPreviewSheet::Admit(int nWidth, int nHeight)
{
    if (m_nAdmitted >= m_nMaxLabels || IsTooLarge()) return false;
    // The sheet is as wide as its widest label, so a narrow long label beside a wide one costs the
    // width of the wide one over its whole length.
    const int nSheetWidth = std::max(m_nWidth, nWidth);
    const std::int64_t nSheetHeight = m_nHeight + (m_nAdmitted > 0 ? kSheetGap : 0) + nHeight;
    if (nSheetWidth <= 0 || nSheetHeight <= 0 || nSheetHeight > m_nMaxDots / nSheetWidth) {
        m_nRefusedWidth = std::max(1, nSheetWidth);
        m_nRefusedHeight = nSheetHeight;
        return false;
    }
    m_nWidth = nSheetWidth;
    m_nHeight = nSheetHeight;
    ++m_nAdmitted;
    return true;
}

void CPreviewSheet::Add(PreviewLabel& label)
{
    if (static_cast<int>(m_labels.size()) < m_nAdmitted) m_labels.push_back(std::move(label));
}

bool CPreviewSheet::Encode(std::vector<unsigned char>& png, XStringA& error) const
{
    return EncodeSheetPng(m_labels, png, error);
}
