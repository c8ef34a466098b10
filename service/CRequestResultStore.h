// The service-wide store of print job results, keyed by response identifier: the device manager
// registers a job when it accepts it, the controller thread updates it, and status inquiries read and
// remove it. Safe from any thread; its lock is the innermost lock of the service and nothing is called
// while it is held.
//
// Final results that nobody fetches do not pile up: a final result older than an hour, and the oldest
// final results beyond kMaxFinalResults, are dropped whenever a job is registered or finishes. A result
// that is not final is never dropped. The identifiers of the last kMaxExpiredIds results dropped so are
// remembered, so that an inquiry about one hears that its result expired rather than that the job is
// unknown.
//
// With a journal, the store writes to it (outside its lock) when a job is registered, when the printer
// starts on it and when its result becomes final.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "CRequestResult.h"
#include "XStringA.h"

class CJobJournal;

class CRequestResultStore
{
public:
    using Clock = std::function<std::int64_t()>;
    using FinalListener = std::function<void()>;

    static constexpr int kMaxFinalResults = 10000;
    static constexpr std::int64_t kFinalResultLifetime = 60 * 60 * 1000;  // milliseconds
    static constexpr std::size_t kMaxExpiredIds = 65536;

    // Ages are measured with the system tick count, or with the clock a test passes; maxExpiredIds
    // replaces kMaxExpiredIds for tests.
    explicit CRequestResultStore(Clock clock = nullptr, std::size_t maxExpiredIds = kMaxExpiredIds);
    CRequestResultStore(const CRequestResultStore&) = delete;
    CRequestResultStore& operator=(const CRequestResultStore&) = delete;
    virtual ~CRequestResultStore() = default;

    // Called, outside the store's lock, each time an entry's code becomes final. The inquiry manager
    // wakes on it.
    // REQUIRES: set before other threads use the store.
    void SetFinalListener(FinalListener listener);
    // The journal told of every job registered from now on, of its start and of its final result.
    // REQUIRES: set before other threads use the store; journal outlives the store.
    void SetJournal(CJobJournal* journal) { m_pJournal = journal; }

    // Makes an entry at "ready" with an empty answer and returns true; an existing entry is left as it
    // is and false returned. The job's body goes to the journal, which keeps it when asked to.
    bool Register(const XStringA& logicalName, const XStringA& requestIdText, const XStringA& responseId,
                  const XStringA* body = nullptr);
    // Sets the code and the answer of the entry; false, making no entry, when there is none.
    bool Update(const XStringA& responseId, int code, const XStringA& body);
    bool Exists(const XStringA& responseId) const;
    // The entry's code and a copy of its answer into body; -1 (body untouched) when there is none.
    int Get(const XStringA& responseId, XStringA& body) const;
    // The job's request identifier as registered; false when there is no entry.
    bool GetRequestId(const XStringA& responseId, int& requestId) const;
    void Remove(const XStringA& responseId);
    // Removes the entry and hands it over, null when there is none: an answer about to be sent takes
    // its result out, and puts it back with PutBack when the answer could not be delivered.
    std::unique_ptr<CRequestResult> Take(const XStringA& responseId);
    // Stores an entry Take gave out again, unless the identifier has an entry by now. A final result
    // counts its age from now.
    void PutBack(const XStringA& responseId, std::unique_ptr<CRequestResult> entry);
    int GetCount() const;
    // For a job whose result was dropped unfetched (and is still remembered): true, with the answer an
    // inquiry about it gets, "error" with the failure kind "expired". False for any other identifier.
    bool GetExpiredAnswer(const XStringA& responseId, XStringA& body) const;

    // What a look at a job's progress reads, without taking its result.
    struct Progress
    {
        int nCode = -1;
        int nPrinted = -1;
        int nTotal = 0;
        XStringA strLogicalName;
    };
    // Notes the labels the printer confirmed so far and the rows of the run; false when there is no entry.
    bool SetProgress(const XStringA& responseId, int nPrinted, int nTotal);
    // The entry's code and progress; false when there is none.
    bool GetProgress(const XStringA& responseId, Progress& progress) const;

    // Waits until the entry has left "ready" and "progress", or until the time is up, and returns what
    // Get returns at that moment. Woken by Update, so a waiter sees a stored result at once.
    int WaitForCompletion(const XStringA& responseId, unsigned timeoutMilliseconds, XStringA& body) const;

private:
    using ResultMap = std::map<XStringA, std::unique_ptr<CRequestResult>>;

    // REQUIRES: m_mutexResults held.
    void MarkFinal(CRequestResult& entry, const XStringA& responseId, std::int64_t now);
    void ForgetFinal(CRequestResult& entry);
    void Erase(ResultMap::iterator it);
    void DropStaleResults(std::int64_t now);
    void RememberExpired(const XStringA& responseId, int requestId);
    // Tells the journal what the update of responseId to code means for the job.
    void JournalUpdate(const XStringA& responseId, int code);

    Clock m_clock;
    const std::size_t m_nMaxExpiredIds;
    FinalListener m_finalListener;
    CJobJournal* m_pJournal = nullptr;

    mutable std::mutex m_mutexResults;
    mutable std::condition_variable m_condUpdated;
    ResultMap m_mapResult;
    // Response identifiers of the final entries, oldest final first.
    std::list<XStringA> m_listFinalOrder;
    // The dropped results by a hash of their identifier, with their request identifier; the hashes in
    // the order they were dropped, so the oldest is forgotten first.
    std::unordered_map<std::uint64_t, int> m_mapExpired;
    std::deque<std::uint64_t> m_dequeExpiredOrder;
};
