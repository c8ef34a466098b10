// Runs one slow operation of a window (a test print, a question to a printer, a network search) on a
// worker thread, so that the window never freezes on a slow or absent printer. One operation at a time:
// the owner disables what starts one while IsBusy. The completion runs on the user-interface thread
// after the work; the destructor waits for a running work to end and drops its completion.
// User-interface thread only.
#pragma once

#include <QObject>
#include <functional>
#include <thread>

class CUiTask : public QObject
{
public:
    CUiTask() = default;
    ~CUiTask() override;
    CUiTask(const CUiTask&) = delete;
    CUiTask& operator=(const CUiTask&) = delete;

    // Starts work on a new thread; done follows on this object's thread. False, running nothing, while
    // another operation runs.
    bool Start(std::function<void()> work, std::function<void()> done);
    bool IsBusy() const { return m_bBusy; }

private:
    void Finish(const std::function<void()>& done);

    bool m_bBusy = false;
    std::thread m_thread;
};
