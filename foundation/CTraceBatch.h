// Holds back the trace lines of this thread while it lives, so a burst of lines (a server loop's pass
// over its ready clients, say) goes to the file in one write when it ends. Lines are never held past the
// batch's end; scopes may nest, the outermost one writes.
#pragma once

class CTraceBatch
{
public:
    CTraceBatch();
    ~CTraceBatch();
    CTraceBatch(const CTraceBatch&) = delete;
    CTraceBatch& operator=(const CTraceBatch&) = delete;

    static bool IsOpenOnThisThread();
};
