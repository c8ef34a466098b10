#include "CZPNParser.h"

#include "Trace.h"

CZPNParser::CZPNParser(int nTraceKey) : m_nTraceKey(nTraceKey)
{
    for (CZPNQueue& queue : m_arrDeviceQueue) queue.Reset(kDeviceQueueCapacity);
}

CZPNParser::~CZPNParser() = default;

void CZPNParser::Parse(const void*, int)
{}

int CZPNParser::EnqueueData(int nDeviceId, const void* pBytes, int nCount)
{
    if (pBytes == nullptr || nCount <= 0 || !IsValidDeviceId(nDeviceId)) return 0;
    CZPNQueue& queue = m_arrDeviceQueue[static_cast<std::size_t>(nDeviceId)];
    const int nRoom = kDeviceQueueLimit - queue.GetLength();
    const int nQueued = queue.Append(pBytes, nCount < nRoom ? nCount : nRoom);
    TRACE_DEVICE(m_nTraceKey, "CZPNParser::EnqueueData", "input Queue Data : deviceId=%d, len=%d", nDeviceId,
                 nQueued);
    if (nQueued < nCount) {
        TRACE_DEVICE_ERROR(m_nTraceKey, "CZPNParser::EnqueueData",
                           "input Queue full : deviceId=%d, dropped=%d", nDeviceId, nCount - nQueued);
    }
    return nQueued;
}

void CZPNParser::SetUseDevice(int nDeviceId, bool bUsed)
{
    if (!IsValidDeviceId(nDeviceId)) {
        TRACE_DEVICE_ERROR(m_nTraceKey, "CZPNParser::SetUseDevice", "over deviceId");
        return;
    }
    m_bUseDevice[static_cast<std::size_t>(nDeviceId)] = bUsed;
}

bool CZPNParser::IsDeviceUsed(int nDeviceId) const
{
    return IsValidDeviceId(nDeviceId) && m_bUseDevice[static_cast<std::size_t>(nDeviceId)];
}

CZPNQueue* CZPNParser::GetDeviceQueue(int nDeviceId)
{
    return IsValidDeviceId(nDeviceId) ? &m_arrDeviceQueue[static_cast<std::size_t>(nDeviceId)] : nullptr;
}

int CZPNParser::GetAvailable(int nDeviceId) const
{
    return IsValidDeviceId(nDeviceId) ? m_arrDeviceQueue[static_cast<std::size_t>(nDeviceId)].GetLength() : 0;
}

int CZPNParser::Take(int nDeviceId, void* pDest, int nCount)
{
    CZPNQueue* pQueue = GetDeviceQueue(nDeviceId);
    if (pQueue == nullptr) return 0;
    const int nTaken = pQueue->Take(pDest, nCount);
    // A burst may have grown the queue; give the memory back once it has been read.
    if (nTaken > 0 && pQueue->IsEmpty()) pQueue->Reset(kDeviceQueueCapacity);
    return nTaken;
}

int CZPNParser::TakeInto(int nDeviceId, CZPNQueue& dest, int nCount)
{
    CZPNQueue* pQueue = GetDeviceQueue(nDeviceId);
    if (pQueue == nullptr) return 0;
    const int nTaken = pQueue->TakeInto(dest, nCount);
    if (nTaken > 0 && pQueue->IsEmpty()) pQueue->Reset(kDeviceQueueCapacity);
    return nTaken;
}

void CZPNParser::ClearDevice(int nDeviceId)
{
    CZPNQueue* pQueue = GetDeviceQueue(nDeviceId);
    if (pQueue != nullptr) pQueue->Reset(kDeviceQueueCapacity);
}
