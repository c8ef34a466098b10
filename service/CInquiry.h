// One waiting status inquiry: the connection to answer on, what it asks about and when it gives up.
// A plain record owned by the inquiry manager and touched only under its lock.
#pragma once

#include <cstdint>

#include "XStringA.h"

class CInquiry
{
public:
    int m_hSession = 0;                 // the connection handle to answer on
    XStringA m_strLogicalName;          // the printer named in the URL
    int m_nRequestId = 0;               // the inquiry's "RequestID" (0 for a GET inquiry)
    XStringA m_strResponseId;           // the job asked about
    std::int64_t m_dwRegisterTick = 0;  // tick count when registered
    int m_nTimeout = 0;                 // seconds the inquiry waits for a final result
};
