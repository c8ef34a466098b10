// The time-outs of a serial or parallel device, set from its port name. Plain data.
#pragma once

// The five time-outs of a device, in ms: between two bytes of a read, per byte and constant part of a
// read, per byte and constant part of a write.
struct PortTimeouts
{
    int nReadInterval = 0;
    int nReadMultiplier = 0;
    int nReadConstant = 0;
    int nWriteMultiplier = 0;
    int nWriteConstant = 0;
};
