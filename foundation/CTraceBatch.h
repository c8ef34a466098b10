// Holds back the trace lines of this thread while it lives, so a burst of lines (a server loop's pass
// over its ready clients, say) goes to the file in one write. Scopes may nest; the outermost one counts.
// When it ends, what is queued is written if no other thread is inside a batch (the process has a moment
// with nothing in hand) or the oldest queued line has waited kMaxHold: under load, the lines of many
// passes then share one write.
#pragma once

#include <chrono>

class CTraceBatch
{
public:
    static constexpr std::chrono::milliseconds kMaxHold{100};

    CTraceBatch();
    ~CTraceBatch();
    CTraceBatch(const CTraceBatch&) = delete;
    CTraceBatch& operator=(const CTraceBatch&) = delete;

    static bool IsOpenOnThisThread();
};
