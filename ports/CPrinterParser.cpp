#include "CPrinterParser.h"

void CPrinterParser::Parse(const void* pBytes, int nCount)
{
    for (int nDeviceId = 0; nDeviceId < m_nDeviceMax; ++nDeviceId) {
        if (m_bUseDevice[static_cast<std::size_t>(nDeviceId)]) EnqueueData(nDeviceId, pBytes, nCount);
    }
}
