#include "CUiTask.h"

#include <system_error>

#include "Trace.h"

CUiTask::~CUiTask()
{
    if (m_thread.joinable()) m_thread.join();
}

bool CUiTask::Start(std::function<void()> work, std::function<void()> done)
{
    if (m_bBusy) return false;
    if (m_thread.joinable()) m_thread.join();
    m_bBusy = true;
    try {
        m_thread = std::thread([this, work = std::move(work), done = std::move(done)] {
            work();
            // Delivered only while this object lives: Qt drops calls posted to a destroyed receiver.
            QMetaObject::invokeMethod(
                this, [this, done] { Finish(done); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        TRACE_ERROR("CUiTask::Start", "cannot start the worker : %s", error.what());
        m_bBusy = false;
        return false;
    }
    return true;
}

void CUiTask::Finish(const std::function<void()>& done)
{
    if (m_thread.joinable()) m_thread.join();
    m_bBusy = false;
    if (done) done();
}
