// One drawing command of a label, kept until the label is printed: a command line, or a bitmap graphic
// with the rows it carried (those that can land on any label; the rest are dropped when read).
#pragma once

#include <string>
#include <vector>

struct PreviewItem
{
    int nLine = 0;
    std::string strCommand;
    bool bGraphic = false;
    int x = 0;
    int y = 0;
    int nBytesPerRow = 0;  // as kept: at most the bytes that can reach the widest label
    int nRows = 0;         // rows kept
    bool bCut = false;     // rows or bytes were dropped
    std::vector<unsigned char> rows;
};
