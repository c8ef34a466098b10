#include "CTraceBatch.h"

#include "CTraceRegistry.h"

namespace {

thread_local int t_nOpenBatches = 0;

}  // namespace

CTraceBatch::CTraceBatch()
{
    ++t_nOpenBatches;
}

CTraceBatch::~CTraceBatch()
{
    if (--t_nOpenBatches == 0) CTraceRegistry::Instance().WriteQueued();
}

bool CTraceBatch::IsOpenOnThisThread()
{
    return t_nOpenBatches > 0;
}
