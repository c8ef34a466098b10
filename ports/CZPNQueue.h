// The growable byte buffer through which bytes travel to and from a device: the driver's command
// buffer, each parser's per-device input, the port reads. Bytes are appended at the end and taken from
// the front. One thread at a time; the port guards shared queues with its parser lock.
#pragma once

#include "XStringA.h"

class CZPNQueue
{
public:
    static constexpr int kDefaultCapacity = 64;
    // An emptied array larger than this goes back to the allocator, so that one large job does not
    // hold its memory for the life of the printer.
    static constexpr int kKeptOnClear = 1 << 20;

    // A zeroed array of kDefaultCapacity bytes, or of the given capacity (at least 1), length 0.
    CZPNQueue();
    explicit CZPNQueue(int nCapacity);
    CZPNQueue(const CZPNQueue& other);
    CZPNQueue(CZPNQueue&& other) noexcept;
    CZPNQueue& operator=(const CZPNQueue& other);
    CZPNQueue& operator=(CZPNQueue&& other) noexcept;
    // Wipes the array before releasing it.
    ~CZPNQueue();

    // Each append form returns the number of bytes appended: 0 for a count <= 0, null bytes, or a
    // total that would pass the largest int. The capacity grows to exactly length + count when the
    // bytes do not fit.
    int Append(const void* pBytes, int nCount);
    int AppendString(const XStringA& str);
    int AppendCRLF();
    int AppendQueue(const CZPNQueue& other);

    // Copies up to nCount bytes from the front into pDest (room for nCount) and removes them; returns
    // the number delivered, 0 for an empty queue, null pDest or nCount <= 0.
    int Take(void* pDest, int nCount);
    // The same, appending the bytes to the end of another queue; taking into itself delivers nothing.
    int TakeInto(CZPNQueue& dest, int nCount);

    // Length 0, the array kept (and zeroed) up to kKeptOnClear bytes; a larger one is replaced by
    // one of kDefaultCapacity.
    void Clear();
    // Length 0, the array replaced by a zeroed one of nCapacity bytes (at least 1).
    void Reset(int nCapacity);

    int GetLength() const { return m_nLength; }
    int GetCapacity() const { return m_nCapacity; }
    bool IsEmpty() const { return m_nLength == 0; }
    // The bytes in use; never null. Valid until the next change of the queue.
    const unsigned char* GetData() const { return m_pData; }

private:
    // Makes room for nExtra more bytes; false when the total would be too large or memory is short.
    bool Grow(int nExtra);
    // Replaces the array by a zeroed one of nReserve bytes holding the bytes in use.
    bool Reallocate(int nReserve);
    void Release();
    // Zeroes the bytes in use and empties the queue, keeping the array.
    void WipeInUse();

    // m_nCapacity is the size the array has for its users; m_nReserve, never smaller, is what is
    // really allocated, so that many small appends do not copy the whole buffer each time. Every
    // byte past m_nLength, up to m_nCapacity, is zero; nothing is written past m_nCapacity.
    unsigned char* m_pData = nullptr;
    int m_nLength = 0;
    int m_nCapacity = 0;
    int m_nReserve = 0;
};
