// The bounded backlog of one printer's unsolicited status bytes.
#include "CStatusBacklog.h"

#include <algorithm>
#include <cstring>

CStatusBacklog::CStatusBacklog()
{
    std::memset(m_bytes, kFreeValue, sizeof(m_bytes));
}

int CStatusBacklog::Append(const unsigned char* pBytes, int nCount)
{
    if (pBytes == nullptr || nCount <= 0) return 0;
    std::lock_guard<std::mutex> lock(m_mutexBytes);
    const int nKept = std::min(nCount, kCapacity - m_nCount);
    std::memcpy(m_bytes + m_nCount, pBytes, static_cast<size_t>(nKept));
    m_nCount += nKept;
    return nKept;
}

bool CStatusBacklog::Take(unsigned char& byOut)
{
    std::lock_guard<std::mutex> lock(m_mutexBytes);
    if (m_nCount == 0) return false;
    byOut = m_bytes[0];
    std::memmove(m_bytes, m_bytes + 1, static_cast<size_t>(m_nCount - 1));
    --m_nCount;
    m_bytes[m_nCount] = kFreeValue;
    return true;
}

int CStatusBacklog::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutexBytes);
    return m_nCount;
}

void CStatusBacklog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutexBytes);
    std::memset(m_bytes, kFreeValue, sizeof(m_bytes));
    m_nCount = 0;
}
