// The setting commands' say on a label's geometry, kept from one label to the next as a printer keeps
// them: print width and label length in dots, the margin that moves every item, and whether the label
// comes out bottom first.
#pragma once

struct LabelSettings
{
    // The longest label the setting command takes, in dots.
    static constexpr int kMaxLength = 320000;

    int nWidth = 0;
    int nLength = 0;
    int nMarginX = 0;
    int nMarginY = 0;
    bool bBottomFirst = false;
};
