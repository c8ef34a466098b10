// Holds a port's lease (see CPortLease) for one scope: an exchange of a question and its answer. Made
// on the stack by the thread that talks to the port.
#pragma once

#include "CPortListMng.h"

class CPortLeaseGuard
{
public:
    CPortLeaseGuard(int nPortId, int nTimeoutMs)
        : m_nPortId(nPortId), m_bHeld(CPortListMng::GetInstance().AcquireLease(nPortId, nTimeoutMs))
    {}
    ~CPortLeaseGuard()
    {
        if (m_bHeld) CPortListMng::GetInstance().ReleaseLease(m_nPortId);
    }
    CPortLeaseGuard(const CPortLeaseGuard&) = delete;
    CPortLeaseGuard& operator=(const CPortLeaseGuard&) = delete;

    // False when the port stayed in use by another printer for the whole wait.
    bool IsHeld() const { return m_bHeld; }

private:
    int m_nPortId;
    bool m_bHeld;
};
