// The service-wide store of print job results, keyed by response identifier: the device manager
// registers a job when it accepts it, the controller thread updates it, and status inquiries read and
// remove it. Safe from any thread; its lock is the innermost lock of the service and nothing is called
// while it is held.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "CRequestResult.h"
#include "XStringA.h"

class CRequestResultStore
{
public:
    CRequestResultStore() = default;
    CRequestResultStore(const CRequestResultStore&) = delete;
    CRequestResultStore& operator=(const CRequestResultStore&) = delete;
    virtual ~CRequestResultStore() = default;

    // Makes an entry at "ready" with an empty answer; an existing entry is left as it is.
    void Register(const XStringA& logicalName, const XStringA& requestIdText, const XStringA& responseId);
    // Sets the code and the answer of the entry; false, making no entry, when there is none.
    bool Update(const XStringA& responseId, int code, const XStringA& body);
    bool Exists(const XStringA& responseId) const;
    // The entry's code and a copy of its answer into body; -1 (body untouched) when there is none.
    int Get(const XStringA& responseId, XStringA& body) const;
    void Remove(const XStringA& responseId);
    int GetCount() const;

    // Waits until the entry has left "ready" and "progress", or until the time is up, and returns what
    // Get returns at that moment. Woken by Update, so a waiter sees a stored result at once.
    int WaitForCompletion(const XStringA& responseId, unsigned timeoutMilliseconds, XStringA& body) const;

private:
    mutable std::mutex m_mutexResults;
    mutable std::condition_variable m_condUpdated;
    std::map<XStringA, std::unique_ptr<CRequestResult>> m_mapResult;
};
