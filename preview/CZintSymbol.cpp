/*
 * Wraps one libzint symbol object through which all state passes: the caller writes settings into
 * it, Encode fills in its modules, and the getters read them back. MakeRaster needs an encoded
 * symbol and leaves a bitmap in the same object for the raster getters. Both steps return false on
 * failure and keep the reason in m_strError.
 */
#include "CZintSymbol.h"

#include <zint.h>

CZintSymbol::CZintSymbol() : m_pSymbol(ZBarcode_Create())
{}

CZintSymbol::~CZintSymbol()
{
    ZBarcode_Delete(m_pSymbol);
}

bool CZintSymbol::Encode(std::string_view data)
{
    if (m_pSymbol == nullptr) {
        m_strError = "out of memory";
        return false;
    }
    // Or-ed in rather than assigned, so that options the caller set through Settings, such as
    // READER_INIT, survive.
    m_pSymbol->output_options |= BARCODE_NO_QUIET_ZONES;
    const int nResult = ZBarcode_Encode(m_pSymbol, reinterpret_cast<const unsigned char*>(data.data()),
                                        static_cast<int>(data.size()));
    // The library numbers its warnings below ZINT_ERROR, so a symbol encoded with a warning counts
    // as success and its message is not kept.
    if (nResult < ZINT_ERROR) return true;
    m_strError = m_pSymbol->errtxt;
    return false;
}

// May be called again after one Encode: the MaxiCode painter measures at scale 1, then draws at
// the exact scale.
bool CZintSymbol::MakeRaster(float fScale)
{
    m_pSymbol->scale = fScale;
    m_pSymbol->show_hrt = 0;
    if (ZBarcode_Buffer(m_pSymbol, 0) < ZINT_ERROR) return true;
    m_strError = m_pSymbol->errtxt;
    return false;
}

int CZintSymbol::GetRows() const
{
    return m_pSymbol->rows;
}

int CZintSymbol::GetWidth() const
{
    return m_pSymbol->width;
}

bool CZintSymbol::IsSet(int nRow, int nColumn) const
{
    // The library packs each row's modules eight to a byte, the first module in the lowest bit.
    return ((m_pSymbol->encoded_data[nRow][nColumn >> 3] >> (nColumn & 7)) & 1) != 0;
}

float CZintSymbol::GetRowHeight(int nRow) const
{
    return m_pSymbol->row_height[nRow];
}

std::string CZintSymbol::GetText() const
{
    return reinterpret_cast<const char*>(m_pSymbol->text);
}

int CZintSymbol::GetRasterWidth() const
{
    // Without a bitmap both sizes read as 0, so a loop over the raster visits no pixel.
    return m_pSymbol->bitmap != nullptr ? m_pSymbol->bitmap_width : 0;
}

int CZintSymbol::GetRasterHeight() const
{
    return m_pSymbol->bitmap != nullptr ? m_pSymbol->bitmap_height : 0;
}

bool CZintSymbol::IsRasterDark(int x, int y) const
{
    // Pixels are three bytes each, in rows without padding: in a raster 10 wide, pixel (2, 1)
    // starts at byte 36. The first byte alone decides, and the caller keeps x and y inside the
    // raster size.
    const unsigned char* p = m_pSymbol->bitmap + (static_cast<long>(y) * m_pSymbol->bitmap_width + x) * 3;
    return p[0] < 128;
}
