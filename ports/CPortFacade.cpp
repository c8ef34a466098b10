/*
 * Runs one port through its life in the registry: create, configure, open, then close and remove.
 * m_bOpened decides whether there is anything to close, so Close can be called repeatedly;
 * m_nPortId keeps its last value afterwards.
 */
#include "CPortFacade.h"

#include "CPortListMng.h"

CPortFacade::~CPortFacade()
{
    Close();
    CPortListMng::ReleaseIfEmpty();
}

bool CPortFacade::Open(const XStringA& strPortName, int nPortType, bool bUseReadThread,
                       bool bUseWriteNullByte)
{
    // A second open without a close in between must not leave the first port open behind it.
    Close();
    CPortListMng& registry = CPortListMng::GetInstance();
    m_nPortId = registry.Create(nPortType, strPortName);
    if (m_nPortId == 0) return false;
    registry.SetConnectMode(m_nPortId, kConnectModePrinter);
    registry.SetUseReadThread(m_nPortId, bUseReadThread);
    registry.SetUseOverlappedIO(m_nPortId, true);
    registry.SetUseWriteNullByte(m_nPortId, bUseWriteNullByte);
    m_bOpened = registry.OpenPort(m_nPortId) > 0;
    if (!m_bOpened) {
        // Close does nothing while m_bOpened is false, so a failed open has to give back its
        // registry entry here.
        registry.ClosePort(m_nPortId);
        registry.Remove(m_nPortId);
    }
    return m_bOpened;
}

bool CPortFacade::Close()
{
    if (m_bOpened) {
        CPortListMng& registry = CPortListMng::GetInstance();
        registry.ClosePort(m_nPortId);
        registry.Remove(m_nPortId);
        m_bOpened = false;
    }
    return true;
}
