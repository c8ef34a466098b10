// A printer driver's handle on one port of the registry: remembers the port id and whether it opened
// the port, and wraps create, configure and open (and close and remove) in two calls. Used by the one
// thread that owns the driver object.
#pragma once

#include "XStringA.h"

class CPortFacade
{
public:
    CPortFacade() = default;
    // Closes and removes a port still open, then lets the registry start afresh when no port is left.
    ~CPortFacade();
    CPortFacade(const CPortFacade&) = delete;
    CPortFacade& operator=(const CPortFacade&) = delete;

    // Creates the port, sets connect mode 0, the read-thread switch, overlapped I/O and the
    // write-null-byte switch, and opens it; a port that does not open is closed and removed again.
    bool Open(const XStringA& strPortName, int nPortType, bool bUseReadThread, bool bUseWriteNullByte);
    // Closes and removes the port when this facade opened it; always true.
    bool Close();

    int GetPortId() const { return m_nPortId; }
    bool IsOpened() const { return m_bOpened; }

private:
    int m_nPortId = 0;
    bool m_bOpened = false;
};
