// The model-name query: one question, an answer of at most kAnswerSize - 1 bytes ended by CR LF.
#include "CInfoCollector.h"

#include <algorithm>
#include <cstring>

#include "CLabelConfig.h"
#include "CPortLeaseGuard.h"
#include "CPortListMng.h"
#include "SecureWipe.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

// How long one wait for input lasts before the connection is looked at again.
constexpr int kWaitSlice = 100;
// The read time-out of a port without a read thread, one byte at a time.
constexpr int kByteTimeout = 50;
constexpr unsigned char kTerminator[] = {'\r', '\n'};

}  // namespace

XStringA CInfoCollector::Query(int nTimeoutMs)
{
    CPortListMng& registry = CPortListMng::GetInstance();
    // Question and answer with the port to itself: another printer on it neither writes between them
    // nor takes the answer.
    CPortLeaseGuard turn(m_nPortId, CPortLease::kTurnWaitMs);
    if (!turn.IsHeld()) return XStringA();
    CLabelConfig config;
    config.QueryModelName();
    registry.Clear(m_nPortId);
    registry.Write(m_nPortId, config.GetData());

    // The answer is kept as a C text: the last place always holds the terminating zero.
    char answer[kAnswerSize] = {};
    int nStored = 0;
    int nDropped = 0;
    int nMatched = 0;
    const bool bReadThread = registry.GetUseReadThread(m_nPortId);
    const std::int64_t nDeadline = GetTickCountMs() + nTimeoutMs;
    CZPNQueue input(kAnswerSize);
    while (nMatched < 2) {
        const std::int64_t nLeft = nDeadline - GetTickCountMs();
        if (nLeft <= 0 || !registry.IsConnected(m_nPortId)) break;
        input.Clear();
        if (bReadThread) {
            // Wait for the first byte, then take what else has come, never more than one buffer.
            const int nWait = static_cast<int>(std::min<std::int64_t>(nLeft, kWaitSlice));
            if (registry.Read(m_nPortId, input, 1, nWait) <= 0) continue;
            const int nMore = std::min(registry.ReadAvailable(m_nPortId), kAnswerSize);
            if (nMore > 0) registry.Read(m_nPortId, input, nMore, 0);
        } else if (registry.Read(m_nPortId, input, 1, kByteTimeout) <= 0) {
            continue;
        }
        const unsigned char* pBytes = input.GetData();
        for (int i = 0; i < input.GetLength() && nMatched < 2; ++i) {
            if (nStored < kAnswerSize - 1) {
                answer[nStored++] = static_cast<char>(pBytes[i]);
            } else {
                ++nDropped;
            }
            nMatched =
                pBytes[i] == kTerminator[nMatched] ? nMatched + 1 : (pBytes[i] == kTerminator[0] ? 1 : 0);
        }
    }
    registry.Clear(m_nPortId);
    if (nDropped > 0) {
        TRACE_ERROR("CInfoCollector::Query", "answer longer than %d bytes: %d bytes dropped", kAnswerSize - 1,
                    nDropped);
    }

    XStringA strReply(answer);
    SecureWipe(answer, sizeof(answer));
    strReply.Remove("\r");
    strReply.Remove("\n");
    return strReply;
}
