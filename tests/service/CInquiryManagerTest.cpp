#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "CInquiryManager.h"
#include "CRequestResultStore.h"
#include "IInquiryResponder.h"
#include "JobAnswer.h"
#include "ResultCode.h"

namespace {

// Records every answer sent, in order; an answer for a connection marked gone is recorded with "gone ".
class CRecordingResponder : public IInquiryResponder
{
public:
    bool SendInquiryAnswer(int handle, const XStringA& body) override
    {
        std::lock_guard<std::mutex> lock(m_mutexAnswers);
        const bool gone = handle == m_nGoneHandle;
        m_answers.push_back((gone ? "gone " : "") + std::to_string(handle) + " " + body.GetBuffer());
        m_condAnswers.notify_all();
        return !gone;
    }
    void MarkGone(int handle)
    {
        std::lock_guard<std::mutex> lock(m_mutexAnswers);
        m_nGoneHandle = handle;
    }
    bool WaitForAnswers(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutexAnswers);
        return m_condAnswers.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return m_answers.size() >= count; });
    }
    std::vector<std::string> Answers()
    {
        std::lock_guard<std::mutex> lock(m_mutexAnswers);
        return m_answers;
    }

private:
    std::mutex m_mutexAnswers;
    std::condition_variable m_condAnswers;
    std::vector<std::string> m_answers;
    int m_nGoneHandle = -1;
};

// A store and a manager wired as the service wires them, on a clock the test moves.
class CInquiryManagerTest : public ::testing::Test
{
protected:
    CInquiryManagerTest()
    {
        m_store.SetFinalListener([this] { m_inquiries.NotifyResultStored(); });
        m_inquiries.SetResponder(&m_responder);
    }

    void Register(const char* responseId, int requestId)
    {
        ASSERT_TRUE(m_store.Register("Printer1", std::to_string(requestId).c_str(), responseId));
    }
    void Finish(const char* responseId, int code, int requestId)
    {
        ASSERT_TRUE(m_store.Update(responseId, code, MakeResponseBody(code, requestId, responseId)));
    }
    // Waits until the inquiry thread has looked at the inquiries at least once more.
    void Settle()
    {
        const std::size_t answered = m_responder.Answers().size();
        Register("Probe", 0);
        ASSERT_TRUE(m_inquiries.RegisterInquiry(99, "Printer1", 0, "Probe", 30));
        Finish("Probe", kResultSuccess, 0);
        ASSERT_TRUE(m_responder.WaitForAnswers(answered + 1));
    }

    std::atomic<std::int64_t> m_now{1000};
    CRequestResultStore m_store;
    CRecordingResponder m_responder;
    CInquiryManager m_inquiries{m_store, [this] { return m_now.load(); }};
};

TEST_F(CInquiryManagerTest, WaitingInquiryGetsTheStoredAnswerOnceFinal)
{
    Register("QueuedId", 7);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(5, "Printer1", 7, "QueuedId", 30));
    // A second inquiry for the same job is refused while the first waits.
    EXPECT_FALSE(m_inquiries.RegisterInquiry(6, "Printer1", 7, "QueuedId", 30));

    // Neither the job starting nor codes that are not final end the wait.
    for (int code : {kResultProgress, kResultDuplicated, kResultNotSupportedMsr}) Finish("QueuedId", code, 7);
    Settle();
    EXPECT_EQ(1u, m_responder.Answers().size());
    EXPECT_EQ(1, m_inquiries.GetInquiryCount());

    Finish("QueuedId", kResultError, 7);
    ASSERT_TRUE(m_responder.WaitForAnswers(2));
    EXPECT_EQ("5 {\"RequestID\":7,\"ResponseID\":\"QueuedId\",\"Result\":\"error\"}",
              m_responder.Answers()[1]);
    // Delivered: the entry is gone, and the response identifier may be asked about again.
    EXPECT_FALSE(m_store.Exists("QueuedId"));
    EXPECT_EQ(0, m_inquiries.GetInquiryCount());
}

TEST_F(CInquiryManagerTest, InquiryAfterTheJobFinishedIsAnsweredAtOnce)
{
    Register("DoneId", 3);
    Finish("DoneId", kResultSuccess, 3);
    // A time-out of zero still gets the result that is already there.
    ASSERT_TRUE(m_inquiries.RegisterInquiry(8, "Printer1", 0, "DoneId", 0));
    ASSERT_TRUE(m_responder.WaitForAnswers(1));
    EXPECT_EQ("8 {\"RequestID\":3,\"ResponseID\":\"DoneId\",\"Result\":\"success\"}",
              m_responder.Answers()[0]);
    EXPECT_FALSE(m_store.Exists("DoneId"));
}

TEST_F(CInquiryManagerTest, TimedOutInquiryHearsTimeoutAndTheResultStays)
{
    Register("SlowId", 11);
    Finish("SlowId", kResultProgress, 11);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(4, "Printer1", 0, "SlowId", 2));

    // One second short of the time-out nothing is sent; at the time-out the answer names the job.
    m_now += 1999;
    Settle();
    EXPECT_EQ(1u, m_responder.Answers().size());
    m_now += 1;
    m_inquiries.NotifyResultStored();
    ASSERT_TRUE(m_responder.WaitForAnswers(2));
    EXPECT_EQ("4 {\"RequestID\":11,\"ResponseID\":\"SlowId\",\"Result\":\"timeout\"}",
              m_responder.Answers()[1]);
    EXPECT_EQ(0, m_inquiries.GetInquiryCount());

    // The job then finishes; a later inquiry gets its final answer.
    Finish("SlowId", kResultSuccess, 11);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(9, "Printer1", 0, "SlowId", 30));
    ASSERT_TRUE(m_responder.WaitForAnswers(3));
    EXPECT_EQ("9 {\"RequestID\":11,\"ResponseID\":\"SlowId\",\"Result\":\"success\"}",
              m_responder.Answers()[2]);
}

TEST_F(CInquiryManagerTest, LongTimeoutEndsBeforeTheConnectionIsClosedForSilence)
{
    Register("LongId", 12);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(4, "Printer1", 12, "LongId", 100000));
    m_now += CInquiryManager::kMaxTimeout * 1000;
    m_inquiries.NotifyResultStored();
    ASSERT_TRUE(m_responder.WaitForAnswers(1));
    EXPECT_EQ("4 {\"RequestID\":12,\"ResponseID\":\"LongId\",\"Result\":\"timeout\"}",
              m_responder.Answers()[0]);
}

// At shutdown: the wait ends once the inquiries whose jobs end are answered; those left then hear the
// code at once, with their job's request identifier.
TEST_F(CInquiryManagerTest, AtShutdownEveryWaitingInquiryIsAnswered)
{
    EXPECT_TRUE(m_inquiries.WaitUntilAnswered(0));
    Register("EndingId", 2);
    Register("StuckId", 3);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(4, "Printer1", 0, "EndingId", 30));
    ASSERT_TRUE(m_inquiries.RegisterInquiry(5, "Printer1", 0, "StuckId", 30));
    EXPECT_FALSE(m_inquiries.WaitUntilAnswered(50));

    Finish("EndingId", kResultError, 2);
    ASSERT_TRUE(m_responder.WaitForAnswers(1));
    EXPECT_FALSE(m_inquiries.WaitUntilAnswered(50));
    m_inquiries.AnswerAllNow(kResultError);
    EXPECT_TRUE(m_inquiries.WaitUntilAnswered(0));
    ASSERT_EQ(2u, m_responder.Answers().size());
    EXPECT_EQ("5 {\"RequestID\":3,\"ResponseID\":\"StuckId\",\"Result\":\"error\"}",
              m_responder.Answers()[1]);
}

// A result leaves the store only with an answer that reached its client: one whose connection had
// gone stays for the next inquiry, which may also come while the first still waits once its
// connection is known to be gone.
TEST_F(CInquiryManagerTest, AnAnswerThatFindsNoClientLeavesTheResultForTheNextInquiry)
{
    Register("LostId", 4);
    m_responder.MarkGone(5);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(5, "Printer1", 4, "LostId", 30));
    Finish("LostId", kResultSuccess, 4);
    ASSERT_TRUE(m_responder.WaitForAnswers(1));
    const std::string answer = "{\"RequestID\":4,\"ResponseID\":\"LostId\",\"Result\":\"success\"}";
    EXPECT_EQ("gone 5 " + answer, m_responder.Answers()[0]);
    Settle();
    ASSERT_TRUE(m_store.Exists("LostId"));

    ASSERT_TRUE(m_inquiries.RegisterInquiry(6, "Printer1", 4, "LostId", 30));
    ASSERT_TRUE(m_responder.WaitForAnswers(3));
    EXPECT_EQ("6 " + answer, m_responder.Answers()[2]);
    EXPECT_FALSE(m_store.Exists("LostId"));

    Register("WaitedId", 5);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(7, "Printer1", 5, "WaitedId", 30));
    EXPECT_FALSE(m_inquiries.RegisterInquiry(8, "Printer1", 5, "WaitedId", 30));
    m_inquiries.ForgetConnection(7);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(8, "Printer1", 5, "WaitedId", 30));
    Finish("WaitedId", kResultError, 5);
    ASSERT_TRUE(m_responder.WaitForAnswers(4));
    EXPECT_EQ("8 {\"RequestID\":5,\"ResponseID\":\"WaitedId\",\"Result\":\"error\"}",
              m_responder.Answers()[3]);
    Settle();
    EXPECT_EQ(5u, m_responder.Answers().size());
}

TEST_F(CInquiryManagerTest, StoppingLeavesWaitingInquiriesUnanswered)
{
    Register("NeverId", 1);
    ASSERT_TRUE(m_inquiries.RegisterInquiry(4, "Printer1", 1, "NeverId", 30));
    m_inquiries.StopWorker();
    Finish("NeverId", kResultSuccess, 1);
    EXPECT_TRUE(m_responder.Answers().empty());
    EXPECT_TRUE(m_store.Exists("NeverId"));
}

}  // namespace
