// The result entry of one accepted print job: its current result code and the JSON answer a status
// inquiry delivers. A plain record owned by the result store and touched only under its lock.
#pragma once

#include <cstdint>
#include <list>

#include "ResultCode.h"
#include "XStringA.h"

class CRequestResult
{
public:
    CRequestResult(const XStringA& logicalName, const XStringA& requestIdText)
        : m_strLogicalName(logicalName), m_strRequestId(requestIdText)
    {}

    int m_nResult = kResultReady;  // 0 when registered, then 1, then the final code
    XStringA m_strBody;            // empty until the controller stores the final answer
    XStringA m_strLogicalName;     // the printer the job was queued on
    XStringA m_strRequestId;       // the job's request identifier as decimal text
    // How far the job has got: the labels the printer confirmed (-1 before any word of it) and the rows
    // of a run (0 for a job without rows).
    int m_nPrinted = -1;
    int m_nTotal = 0;

    // While the code is final: when it became final, and the entry's place in the store's age order.
    bool m_bFinal = false;
    std::int64_t m_nFinalTick = 0;
    std::list<XStringA>::iterator m_itFinalOrder;
};
