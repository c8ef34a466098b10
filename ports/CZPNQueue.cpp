#include "CZPNQueue.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "SecureWipe.h"

namespace {

// Every byte past the length is zero, and nothing is ever written past the capacity, so only the bytes
// in use need wiping.
void WipeAndFree(unsigned char* pData, int nLength)
{
    if (pData == nullptr) return;
    SecureWipe(pData, static_cast<std::size_t>(nLength));
    std::free(pData);
}

}  // namespace

CZPNQueue::CZPNQueue() : CZPNQueue(kDefaultCapacity)
{}

CZPNQueue::CZPNQueue(int nCapacity)
{
    Reset(nCapacity);
}

CZPNQueue::CZPNQueue(const CZPNQueue& other) : CZPNQueue(other.m_nCapacity)
{
    Append(other.m_pData, other.m_nLength);
}

CZPNQueue::CZPNQueue(CZPNQueue&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_nLength(std::exchange(other.m_nLength, 0)),
      m_nCapacity(std::exchange(other.m_nCapacity, 0)),
      m_nReserve(std::exchange(other.m_nReserve, 0))
{
    // The moved-from queue stays usable: it gets a fresh small array.
    other.Reset(kDefaultCapacity);
}

CZPNQueue& CZPNQueue::operator=(const CZPNQueue& other)
{
    if (this == &other) return *this;
    Reset(other.m_nCapacity);
    Append(other.m_pData, other.m_nLength);
    return *this;
}

CZPNQueue& CZPNQueue::operator=(CZPNQueue&& other) noexcept
{
    if (this == &other) return *this;
    Release();
    m_pData = std::exchange(other.m_pData, nullptr);
    m_nLength = std::exchange(other.m_nLength, 0);
    m_nCapacity = std::exchange(other.m_nCapacity, 0);
    m_nReserve = std::exchange(other.m_nReserve, 0);
    other.Reset(kDefaultCapacity);
    return *this;
}

CZPNQueue::~CZPNQueue()
{
    Release();
}

void CZPNQueue::Release()
{
    WipeAndFree(m_pData, m_nLength);
    m_pData = nullptr;
    m_nLength = m_nCapacity = m_nReserve = 0;
}

int CZPNQueue::Append(const void* pBytes, int nCount)
{
    if (pBytes == nullptr || nCount <= 0) return 0;
    // The bytes may lie inside this queue (AppendQueue of itself): remember where, in case Grow moves them.
    const auto* pSource = static_cast<const unsigned char*>(pBytes);
    const bool bInside = pSource >= m_pData && pSource < m_pData + m_nReserve;
    const std::ptrdiff_t nOffset = bInside ? pSource - m_pData : 0;
    if (!Grow(nCount)) return 0;
    if (bInside) pSource = m_pData + nOffset;
    std::memmove(m_pData + m_nLength, pSource, static_cast<std::size_t>(nCount));
    m_nLength += nCount;
    return nCount;
}

int CZPNQueue::AppendString(const XStringA& str)
{
    return Append(str.GetBuffer(), str.GetLength());
}

int CZPNQueue::AppendCRLF()
{
    return Append("\r\n", 2);
}

int CZPNQueue::AppendQueue(const CZPNQueue& other)
{
    return Append(other.m_pData, other.m_nLength);
}

int CZPNQueue::Take(void* pDest, int nCount)
{
    if (pDest == nullptr || nCount <= 0 || m_nLength == 0) return 0;
    const int nTaken = nCount < m_nLength ? nCount : m_nLength;
    std::memcpy(pDest, m_pData, static_cast<std::size_t>(nTaken));
    const int nRest = m_nLength - nTaken;
    // Move the rest to the front and zero the places it left, so nothing past the length keeps data.
    std::memmove(m_pData, m_pData + nTaken, static_cast<std::size_t>(nRest));
    SecureWipe(m_pData + nRest, static_cast<std::size_t>(nTaken));
    m_nLength = nRest;
    return nTaken;
}

int CZPNQueue::TakeInto(CZPNQueue& dest, int nCount)
{
    if (&dest == this || nCount <= 0 || m_nLength == 0) return 0;
    const int nWanted = nCount < m_nLength ? nCount : m_nLength;
    if (!dest.Grow(nWanted)) return 0;
    const int nTaken = Take(dest.m_pData + dest.m_nLength, nWanted);
    dest.m_nLength += nTaken;
    return nTaken;
}

void CZPNQueue::Clear()
{
    if (m_nReserve > kKeptOnClear) {
        Reset(kDefaultCapacity);
        return;
    }
    WipeInUse();
}

void CZPNQueue::WipeInUse()
{
    SecureWipe(m_pData, static_cast<std::size_t>(m_nLength));
    m_nLength = 0;
}

void CZPNQueue::Reset(int nCapacity)
{
    if (nCapacity < 1) nCapacity = 1;
    auto* pNew = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(nCapacity), 1));
    if (pNew == nullptr) {
        // Out of memory: keep the array we have, emptied, rather than be left without one.
        WipeInUse();
        return;
    }
    Release();
    m_pData = pNew;
    m_nCapacity = m_nReserve = nCapacity;
}

bool CZPNQueue::Grow(int nExtra)
{
    if (nExtra > INT_MAX - m_nLength) return false;
    const int nNeeded = m_nLength + nExtra;
    if (nNeeded <= m_nCapacity) return true;
    // The array grows to exactly the bytes needed; the allocation behind it at least doubles, so a
    // run of small appends copies each byte only a few times.
    if (nNeeded > m_nReserve) {
        int nReserve = m_nReserve > INT_MAX / 2 ? INT_MAX : m_nReserve * 2;
        if (nReserve < nNeeded) nReserve = nNeeded;
        if (!Reallocate(nReserve)) return false;
    }
    // The reserve past the capacity is left as the allocator gave it; the part the array grows into
    // is zeroed, so that the bytes past the length stay zero.
    std::memset(m_pData + m_nCapacity, 0, static_cast<std::size_t>(nNeeded - m_nCapacity));
    m_nCapacity = nNeeded;
    return true;
}

bool CZPNQueue::Reallocate(int nReserve)
{
    // Only the capacity in use is zeroed here; Grow zeroes the rest as the capacity reaches it.
    auto* pNew = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(nReserve)));
    if (pNew == nullptr) return false;
    std::memcpy(pNew, m_pData, static_cast<std::size_t>(m_nLength));
    std::memset(pNew + m_nLength, 0, static_cast<std::size_t>(m_nCapacity - m_nLength));
    WipeAndFree(m_pData, m_nLength);
    m_pData = pNew;
    m_nReserve = nReserve;
    return true;
}
