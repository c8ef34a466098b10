/*
 * Reads a printer's line states from the kernel and recasts them as the port's bits.
 */
#include "CParallelDevice.h"

#include <linux/lp.h>
#include <sys/ioctl.h>

#include <cerrno>

int CParallelDevice::GetStatus(unsigned* pnStatus) const
{
    if (!IsOpen()) return -EBADF;
    int nLines = 0;
    if (::ioctl(GetFd(), LPGETSTATUS, &nLines) != 0) return -errno;
    if (pnStatus != nullptr) *pnStatus = MapLineStatus(static_cast<unsigned>(nLines));
    return 0;
}

unsigned CParallelDevice::MapLineStatus(unsigned nLines)
{
    // The busy line reaches the register inverted, the fault line is active low.
    const bool bBusy = (nLines & LP_PBUSY) == 0;
    const bool bFault = (nLines & LP_PERRORP) == 0;
    unsigned nStatus = 0;
    if (nLines & LP_POUTPA) nStatus |= kStatusPaperEmpty;
    if (nLines & LP_PSELECD) {
        nStatus |= kStatusSelected;
    } else {
        nStatus |= kStatusOffline;
    }
    if (bBusy) nStatus |= kStatusBusy;
    // A fault without busy sets no bit. With nLines 0 both tests hold and select is absent:
    // off-line, busy and power-off, 0x58.
    if (bBusy && bFault) nStatus |= kStatusPowerOff;
    return nStatus;
}
