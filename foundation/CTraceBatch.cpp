/*
 * Nested scopes only move a per-thread depth; the outermost one also joins and leaves the
 * process-wide count.
 */
#include "CTraceBatch.h"

#include <atomic>

#include "CTraceRegistry.h"

namespace {

thread_local int t_nOpenBatches = 0;
// The threads inside a batch, process-wide.
std::atomic<int> g_nThreadsInBatch{0};

}  // namespace

CTraceBatch::CTraceBatch()
{
    if (t_nOpenBatches++ == 0) g_nThreadsInBatch.fetch_add(1);
}

CTraceBatch::~CTraceBatch()
{
    if (--t_nOpenBatches != 0) return;
    // fetch_sub returns the count before subtracting, so 1 means no other thread was inside.
    const bool bLast = g_nThreadsInBatch.fetch_sub(1) == 1;
    CTraceRegistry::Instance().WriteQueuedAfterBatch(bLast, kMaxHold);
}

bool CTraceBatch::IsOpenOnThisThread()
{
    return t_nOpenBatches > 0;
}
