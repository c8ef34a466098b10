#include "CLabelApiSet.h"

#include <cstring>

#include "CLabelApiContext.h"
#include "ResultCode.h"
#include "Trace.h"

CLabelApiSet::CLabelApiSet(const char* pszTraceName, std::span<const LabelApiCall> calls, bool bStrictKinds)
    : m_pszTraceName(pszTraceName), m_calls(calls), m_bStrictKinds(bStrictKinds)
{}

const LabelApiCall* CLabelApiSet::Find(const XStringA& name) const
{
    // Byte-wise and with case: "printbuffer" is not "printBuffer". A name holding a zero byte is none.
    if (std::strlen(name.GetBuffer()) != static_cast<std::size_t>(name.GetLength())) return nullptr;
    for (const LabelApiCall& entry : m_calls) {
        if (std::strcmp(entry.pszName, name.GetBuffer()) == 0) return &entry;
    }
    return nullptr;
}

int CLabelApiSet::Execute(CLabelApiContext& call) const
{
    const XStringA& name = call.Function().strName;
    const LabelApiCall* pEntry = Find(name);
    if (pEntry == nullptr) {
        TRACE_ERROR(m_pszTraceName, "invalid function name in %@ of (RequestId=%d, ResponseId=%@)", name,
                    call.GetRequestId(), call.GetResponseId());
        return kResultErrorJsonData;
    }
    if (!CountFits(*pEntry, call.GetCount())) {
        TRACE_ERROR(m_pszTraceName, "mismatch parameters count : %d/%d", call.GetCount(), pEntry->nMinCount);
        return kResultErrorJsonData;
    }
    if (m_bStrictKinds && !KindsRead(*pEntry, call)) return kResultError;

    switch (pEntry->pfnRun(call)) {
        case LabelCallOutcome::kDone:
            return kResultSuccess;
        case LabelCallOutcome::kFailedQuietly:
            return kResultError;
        case LabelCallOutcome::kFailed:
            break;
    }
    TRACE_ERROR(m_pszTraceName, "%@ functions result fail (RequestId=%d, ResponseId=%@)", name,
                call.GetRequestId(), call.GetResponseId());
    return kResultError;
}

bool CLabelApiSet::CountFits(const LabelApiCall& entry, int nCount) const
{
    if (entry.nMinCount != LabelApiCall::kAnyCount && nCount < entry.nMinCount) return false;
    return entry.nMaxCount == LabelApiCall::kAnyCount || nCount <= entry.nMaxCount;
}

bool CLabelApiSet::KindsRead(const LabelApiCall& entry, const CLabelApiContext& call) const
{
    const int nKinds = static_cast<int>(std::strlen(entry.pszKinds));
    for (int i = 0; i < nKinds && i < call.GetCount(); ++i) {
        if (!call.ReadsAs(i, entry.pszKinds[i])) return false;
    }
    return true;
}
