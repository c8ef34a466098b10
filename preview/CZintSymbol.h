// One symbol encoded by libzint: its rows of modules, each row's height in modules and the readable
// text, for the painters to draw at the label's own module sizes. Owns the library's symbol object.
// One thread at a time (each object is separate; the library keeps no shared state).
#pragma once

#include <string>
#include <string_view>

struct zint_symbol;

class CZintSymbol
{
public:
    CZintSymbol();
    ~CZintSymbol();
    CZintSymbol(const CZintSymbol&) = delete;
    CZintSymbol& operator=(const CZintSymbol&) = delete;

    // Settings before Encode; the library's own meanings.
    zint_symbol& Settings() { return *m_pSymbol; }
    // Encodes the data; false with the library's reason in GetError. A warning is not a failure.
    bool Encode(std::string_view data);
    // Draws the library's own raster (for MaxiCode's hexagons) at the scale; false with the reason.
    bool MakeRaster(float fScale);

    int GetRows() const;
    int GetWidth() const;
    bool IsSet(int nRow, int nColumn) const;
    // The row's height in modules; 0 when the library leaves it to the caller.
    float GetRowHeight(int nRow) const;
    std::string GetText() const;
    const std::string& GetError() const { return m_strError; }
    // The raster MakeRaster drew: size, and whether a pixel is dark.
    int GetRasterWidth() const;
    int GetRasterHeight() const;
    bool IsRasterDark(int x, int y) const;

private:
    zint_symbol* m_pSymbol;
    std::string m_strError;
};
