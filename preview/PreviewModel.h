// The printer a preview is drawn for: its resolution, its widest print line and its paper width, taken
// from the model catalogue. A plain value; any thread.
#pragma once

#include "XStringA.h"

struct PreviewModel
{
    // The model the emulator answers as, when nothing else is known.
    static constexpr const char* kDefaultModel = "VL-420";

    XStringA strName{kDefaultModel};
    int nDpi = 203;
    int nMaxWidth = 832;
    int nPaperWidth = 4;

    // The catalogue's entry of that model name (or product id): false, out unchanged, when the catalogue
    // has no model of that name with a print geometry.
    static bool FromCatalogue(const XStringA& name, PreviewModel& out);
    // A label without a length setting is one and a half times as long as the paper is wide.
    int DefaultLength() const;
};
