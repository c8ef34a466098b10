// The parser of a port that talks to one printer directly: every byte read goes unchanged, in order,
// into the queue of each device id marked used (the port manager marks device 0 while the port is
// open). All ids start unused. Called under the port's parser lock, as its base.
#pragma once

#include "CZPNParser.h"

class CPrinterParser : public CZPNParser
{
public:
    explicit CPrinterParser(int nTraceKey) : CZPNParser(nTraceKey) {}

    void Parse(const void* pBytes, int nCount) override;
};
