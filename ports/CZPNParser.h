// The base of the input parsers: sorts the bytes a port reads from its device into one queue per
// device id (0 to 255) and keeps the use mark of each id. No lock of its own: the port holds its parser
// lock around Parse and around every take from or clearing of a queue.
#pragma once

#include <array>

#include "CZPNQueue.h"

class CZPNParser
{
public:
    static constexpr int kDeviceMax = 256;
    // Capacity of a device queue when it is made and after it has been emptied by a take.
    static constexpr int kDeviceQueueCapacity = 8;
    // Bytes a device queue holds at most; what comes while it is full is dropped with an error trace,
    // so a device that talks to nobody cannot grow memory without end.
    static constexpr int kDeviceQueueLimit = 1 << 20;

    // nTraceKey is the key of the parser's trace lines: the port id.
    explicit CZPNParser(int nTraceKey);
    virtual ~CZPNParser();
    CZPNParser(const CZPNParser&) = delete;
    CZPNParser& operator=(const CZPNParser&) = delete;

    // Hands over bytes read from the device. The base keeps nothing.
    virtual void Parse(const void* pBytes, int nCount);

    // Appends the bytes to the queue of the device; returns the number queued (0 for an id outside
    // 0..255 or a count <= 0).
    int EnqueueData(int nDeviceId, const void* pBytes, int nCount);
    // An id outside 0..255 gives the error trace "over deviceId".
    void SetUseDevice(int nDeviceId, bool bUsed);
    bool IsDeviceUsed(int nDeviceId) const;

    // The queue of the device, null for an id outside 0..255.
    CZPNQueue* GetDeviceQueue(int nDeviceId);
    int GetAvailable(int nDeviceId) const;
    // Take up to nCount bytes from the front of the device's queue; an emptied queue goes back to its
    // small capacity. They return the number of bytes delivered.
    int Take(int nDeviceId, void* pDest, int nCount);
    int TakeInto(int nDeviceId, CZPNQueue& dest, int nCount);
    // Drops the bytes waiting for the device.
    void ClearDevice(int nDeviceId);

    int GetTraceKey() const { return m_nTraceKey; }

protected:
    static bool IsValidDeviceId(int nDeviceId) { return nDeviceId >= 0 && nDeviceId < kDeviceMax; }

    int m_nTraceKey;
    int m_nDeviceMax = kDeviceMax;
    std::array<bool, kDeviceMax> m_bUseDevice{};
    std::array<CZPNQueue, kDeviceMax> m_arrDeviceQueue;
};
