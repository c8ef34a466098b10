// Asks a printer on an opened port for its model name. Made on the stack for one query; owns nothing
// and is used by one thread at a time.
#pragma once

#include "XStringA.h"

class CInfoCollector
{
public:
    // Room for the answer; bytes beyond it are dropped (with a trace line).
    static constexpr int kAnswerSize = 128;

    explicit CInfoCollector(int nPortId) : m_nPortId(nPortId) {}
    virtual ~CInfoCollector() = default;

    // Sends the model-name query and collects the answer until CR LF or until nTimeoutMs have passed
    // since the write; the answer without any CR or LF, empty when nothing came.
    XStringA Query(int nTimeoutMs);

private:
    int m_nPortId = 0;
};
