// A parallel port (an LPT device, /dev/lpN) as the parallel port uses it: its status byte through
// LPGETSTATUS, mapped to the port's status bits. One writer and the port's read thread may use it at
// once (see CDeviceNode).
#pragma once

#include "CDeviceNode.h"

class CParallelDevice : public CDeviceNode
{
public:
    // The port's status bits.
    static constexpr unsigned kStatusInit = 0x01;
    static constexpr unsigned kStatusAutoFeed = 0x02;
    static constexpr unsigned kStatusPaperEmpty = 0x04;
    static constexpr unsigned kStatusOffline = 0x08;
    static constexpr unsigned kStatusPowerOff = 0x10;
    static constexpr unsigned kStatusNotConnected = 0x20;
    static constexpr unsigned kStatusBusy = 0x40;
    static constexpr unsigned kStatusSelected = 0x80;

    // The status bits into *pnStatus: 0, or -errno (-ENOTTY or -EINVAL for a device that is no
    // parallel port).
    int GetStatus(unsigned* pnStatus) const;

    // The status bits of the printer lines the kernel reports: paper-out gives paper empty, select
    // gives selected and its absence off-line, a busy printer gives busy, and a printer that signals
    // a fault while busy is taken as switched off. The lines cannot tell initialising, auto-feed or a
    // missing cable, so those bits stay clear.
    static unsigned MapLineStatus(unsigned nLines);
};
