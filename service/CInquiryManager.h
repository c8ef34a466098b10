// Status inquiries that wait for a job's final result: each keeps its client's connection busy until the
// result store holds a final code for the job, then gets the stored answer. A connection carries one
// inquiry at a time (its requests are answered in order), so the handle names the inquiry it waits for. An
// inquiry whose time-out (in seconds) passes first is answered "timeout" and the result is kept for a later
// inquiry. A final result leaves the store only once its answer went out on a live connection; an inquiry
// whose connection has gone is forgotten (ForgetConnection), so a new inquiry for the job may come, and the
// result stays for it.
//
// Design. One thread, named "CInquiryManager", owns no queue of its own: it looks at every waiting
// inquiry when woken — by a registration, by the result store when a result becomes final, or by the
// nearest time-out — and sleeps without a time limit while no inquiry waits, so an idle server does no
// work here. Answers are sent outside the map's lock.
//
// At shutdown the service waits, for a bounded time, until every inquiry has been answered, and then
// answers the ones left at once.
//
// Threads: RegisterInquiry, ForgetConnection, NotifyResultStored, WaitUntilAnswered and AnswerAllNow are
// safe from any thread. Locks: m_hLock is taken before the result store's lock; m_mutexSignal is a leaf.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CInquiry.h"
#include "CRequestResult.h"
#include "XStringA.h"
#include "XThread.h"

class CRequestResultStore;
class IInquiryResponder;

class CInquiryManager : public XThread
{
public:
    using Clock = std::function<std::int64_t()>;

    static constexpr int kDefaultTimeout = 30;  // seconds
    // The longest wait: the session manager closes a connection that stays silent for 120 s, so an
    // inquiry answers "timeout" before that rather than losing its connection unanswered.
    static constexpr int kMaxTimeout = 110;  // seconds

    // Starts the thread, which sleeps until the first registration. Times are the system tick count, or
    // the clock a test passes.
    // REQUIRES: resultStore outlives the manager.
    explicit CInquiryManager(CRequestResultStore& resultStore, Clock clock = nullptr);
    // Stops the thread and drops the waiting inquiries without answering them.
    ~CInquiryManager() override;

    // REQUIRES: responder outlives the thread (StopWorker or destruction); set before registrations.
    void SetResponder(IInquiryResponder* responder);

    // Records an inquiry for the job of responseId, waiting at most timeout seconds (kMaxTimeout when
    // longer); false when one for it is already waiting.
    bool RegisterInquiry(int handle, const XStringA& logicalName, int requestId, const XStringA& responseId,
                         int timeout);
    // The connection of handle has closed: its waiting inquiry, if any, is dropped unanswered.
    void ForgetConnection(int handle);
    // Wakes the thread to look at the waiting inquiries again: a result became final.
    void NotifyResultStored();
    int GetInquiryCount() const;
    // Waits until no inquiry waits and every answer taken has been sent, at most the milliseconds
    // given; true when that came.
    bool WaitUntilAnswered(std::int64_t milliseconds);
    // Answers every waiting inquiry now with the code (the full answer form with the job's request
    // identifier), on the caller's thread.
    void AnswerAllNow(int code);
    // Ends the thread; waiting inquiries stay unanswered. Idempotent.
    void StopWorker();

protected:
    // Answers every inquiry whose result is final or whose time is up, and returns the milliseconds
    // until the nearest time-out of the ones left, or -1 when none waits.
    std::int64_t ThreadFunc();

private:
    struct Answer
    {
        int handle = 0;
        XStringA body;
        XStringA responseId;
        // The job's final result, taken out of the store: it goes back there when the answer cannot be
        // delivered.
        std::unique_ptr<CRequestResult> taken;
    };

    static unsigned WorkerProc(void* argument);
    void WaitForSignal(std::int64_t milliseconds);
    // REQUIRES: m_hLock held. True when the inquiry is done and its answer is in answer.
    bool TakeAnswer(const CInquiry& inquiry, std::int64_t now, Answer& answer);
    // REQUIRES: m_hLock held. Takes the inquiry out of the map and of the handle index.
    std::map<XStringA, std::unique_ptr<CInquiry>>::iterator EraseInquiry(
        std::map<XStringA, std::unique_ptr<CInquiry>>::iterator it);
    // Sends the answers taken, with no lock held, puts each result whose answer found no live
    // connection back into the store, and marks them sent.
    void SendAnswers(IInquiryResponder* responder, std::vector<Answer>& answers);

    CRequestResultStore& m_resultStore;
    Clock m_clock;
    IInquiryResponder* m_pResponder = nullptr;

    mutable std::mutex m_hLock;
    std::map<XStringA, std::unique_ptr<CInquiry>> m_mapInquiry;
    // The response identifier each waiting inquiry's connection asks about, by connection handle.
    std::map<int, XStringA> m_mapHandle;
    // The size of m_mapInquiry, read without the lock: a closing connection looks no further when 0.
    std::atomic<int> m_nWaiting{0};
    // Answers taken out of the map and not yet sent; m_condAnswered is told when they are.
    int m_nSending = 0;
    std::condition_variable m_condAnswered;

    std::mutex m_mutexSignal;
    std::condition_variable m_condSignal;
    bool m_bSignalled = false;
};
