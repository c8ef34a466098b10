#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CListenSocket.h"
#include "LoopbackClient.h"
#include "Trace.h"
#include "TraceCapture.h"
#include "XHttpServer.h"
#include "XSessionManager.h"

namespace {

struct SeenRequest
{
    int nHandle;
    std::string method;
    std::string url;
    std::string body;
};

// An HTTP server that records what reaches the application. By path: "/hold" and "/ka/hold" keep the
// connection for an answer from the test, "/big" answers with kBigBody bytes, a path under "/ka/" gets
// its path and body back as the answer of a kept connection (SendAnswer), anything else gets a small
// JSON answer and the close.
class RecordingServer : public XHttpServer
{
public:
    static constexpr int kBigBody = 8 * 1024 * 1024;

    ~RecordingServer() override { Stop(); }

    bool WaitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(m_mutexSeen);
        return m_condSeen.wait_for(lock, std::chrono::milliseconds(LoopbackClient::kGuardMs), condition);
    }
    std::vector<SeenRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        return m_requests;
    }
    int RequestCount()
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        return static_cast<int>(m_requests.size());
    }

    // Guarded by m_mutexSeen, read through WaitFor's condition.
    std::vector<SeenRequest> m_requests;
    std::vector<int> m_held;
    int m_nDisconnected = 0;
    int m_nDeliveries = 0;
    int m_nAccepted = 0;

    void SetRefuse(bool bRefuse)
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        m_bRefuse = bRefuse;
    }
    std::vector<std::string> AcceptedPeers()
    {
        std::lock_guard<std::mutex> lock(m_mutexSeen);
        return m_acceptedPeers;
    }

protected:
    bool Accepted(int nHandle) override
    {
        bool bRefuse = false;
        const std::string peer = GetPeerAddress(nHandle).GetBuffer();
        Note([&] {
            m_acceptedPeers.push_back(peer);
            ++m_nAccepted;
            bRefuse = m_bRefuse;
        });
        return !bRefuse;
    }
    void Disconnected(int) override
    {
        Note([this] { ++m_nDisconnected; });
    }
    void ReceiveCompleted(XSession& session, const char* pData, int nLength) override
    {
        Note([this] { ++m_nDeliveries; });
        XHttpServer::ReceiveCompleted(session, pData, nLength);
    }
    void HttpRequestReceived(int nHandle, XHttpRequest& request) override
    {
        const std::string url = request.GetURL().GetBuffer();
        Note([&] {
            m_requests.push_back({nHandle, request.GetMethod().GetBuffer(), url,
                                  std::string(request.GetBody().GetBuffer(),
                                              static_cast<std::size_t>(request.GetBody().GetLength()))});
            if (url == "/hold" || url == "/ka/hold") m_held.push_back(nHandle);
        });
        if (url == "/hold" || url == "/ka/hold") return;
        if (url.rfind("/ka/", 0) == 0) {
            XHttpResponse response;
            response.SetStatus(200);
            response.AppendBody(XStringA("{\"url\":\"", request.GetURL()) + "\",\"body\":\"" +
                                request.GetBody() + "\"}");
            SendAnswer(nHandle, response);
            return;
        }
        XHttpResponse response;
        response.SetStatus(200);
        if (url == "/big") {
            std::string body(kBigBody, 'b');
            for (std::size_t i = 0; i < body.size(); i += 4096)
                body[i] = static_cast<char>('0' + (i / 4096) % 10);
            XStringA text;
            text.Append(body.data(), static_cast<int>(body.size()));
            response.AppendBody(text);
        } else {
            response.AppendBody(XStringA("{\"method\":\"", request.GetMethod()) + "\"}");
        }
        SendResponse(nHandle, response);
        Disconnect(nHandle, false);
    }

private:
    void Note(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutexSeen);
            change();
        }
        m_condSeen.notify_all();
    }

    std::mutex m_mutexSeen;
    std::condition_variable m_condSeen;
    std::vector<std::string> m_acceptedPeers;
    bool m_bRefuse = false;
};

class XHttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(m_server.StartUp(0), 0); }

    int Port() const { return m_server.GetPort(); }
    // Starts the server again holding at most nCount sessions.
    void RestartWithLimit(int nCount)
    {
        m_server.Stop();
        m_server.SetMaxSession(nCount);
        ASSERT_EQ(m_server.StartUp(0), 0);
    }
    // Sends a whole request on a new connection and returns the answer up to the close.
    std::string Ask(const std::string& request)
    {
        LoopbackClient client(Port());
        EXPECT_TRUE(client.Send(request));
        return client.ReadToClose();
    }

    TraceCapture m_trace{kMainTraceKey};
    RecordingServer m_server;
};

const char* const kGet = "GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
// The session limit of the tests that fill the server.
constexpr int kLimit = 60;

std::string Post(const std::string& path, const std::string& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

TEST_F(XHttpServerTest, AnswersRequestsSplitIntoRandomChunks)
{
    std::mt19937 random(7);
    const int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::string body(3000, 'x');
        for (char& c : body) c = static_cast<char>('a' + random() % 26);
        const std::string request = Post("/job" + std::to_string(round), body);
        LoopbackClient client(Port());
        for (std::size_t at = 0; at < request.size();) {
            const std::size_t size = std::min<std::size_t>(request.size() - at, 1 + random() % 300);
            ASSERT_TRUE(client.Send(request.substr(at, size)));
            at += size;
        }
        bool bClosed = false;
        const std::string answer = client.ReadToClose(&bClosed);
        EXPECT_TRUE(bClosed);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("{\"method\":\"POST\"}"), std::string::npos);
        const auto requests = m_server.Requests();
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(requests.back().body, body);
        EXPECT_EQ(requests.back().url, "/job" + std::to_string(round));
    }
}

TEST_F(XHttpServerTest, ServerMadeWhileAnotherAnswersLeavesItsAnswersWhole)
{
    // Every server names itself when it is made; the one running reads the name for each answer.
    std::atomic<bool> bStop{false};
    std::thread maker([&bStop] {
        while (!bStop) RecordingServer another;
    });
    for (int i = 0; i < 20; ++i) {
        const std::string answer = Ask(kGet);
        EXPECT_NE(answer.find("\r\nServer: ZEPHRAN-HttpServer/1.0\r\n"), std::string::npos) << answer;
    }
    bStop = true;
    maker.join();
}

// What cannot become a request is answered with its refusal (or, past the size caps, closed at once) and
// traced; the next client is served.
TEST_F(XHttpServerTest, RefusesWhatCannotBecomeARequestAndServesTheNext)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* status;  // the refusal's status line; empty: closed without an answer
        const char* trace;
    };
    const Case cases[] = {
        {"unknown method", "BREW /pot HTTP/1.1\r\n", "HTTP/1.1 405 Bad Method", "Invalid METHOD:BREW"},
        {"HEAD", "HEAD / HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 Bad Method", "Invalid METHOD:HEAD"},
        {"PATCH", "PATCH /x HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", "HTTP/1.1 405 Bad Method",
         "Invalid METHOD:PATCH"},
        {"lower-case method", "get / HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405 Bad Method",
         "Invalid METHOD:get"},
        {"no version", "GET /x\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "Invalid Http Request. Content-Length : 0"},
        {"not HTTP", "GET /x FTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request", "Invalid Http Request."},
        {"HTTP/2", "GET /x HTTP/2.0\r\n\r\n", "HTTP/1.1 505 Version Not Supported", "Invalid Http Request."},
        {"chunked body", "POST /j HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "HTTP/1.1 411 Length Required", "Invalid Http Request."},
        {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "Invalid Http Request."},
        {"header without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "Invalid Http Request. Content-Length : 0"},
        {"bare line feed in headers", "GET / HTTP/1.1\r\nA: b\nC: d\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "Invalid Http Request."},
        {"body above the cap", "POST / HTTP/1.1\r\nContent-Length: 67108865\r\n\r\nabc",
         "HTTP/1.1 413 Content Too Large", "Request too large. Content-Length : 67108865"},
        {"endless headers", "GET / HTTP/1.1\r\nA: " + std::string(70000, 'a'), "",
         "Request too large. Content-Length : 0"},
        {"binary noise", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n", 13),
         "HTTP/1.1 400 Bad Request", "Invalid Http Request."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackClient client(Port());
        client.Send(c.bytes);  // the server may close before the last byte: that is fine
        bool bClosed = false;
        const std::string answer = client.ReadToClose(&bClosed);
        EXPECT_TRUE(bClosed);
        EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status);
        const bool bMethod = std::string(c.status).find("405") != std::string::npos;
        EXPECT_EQ(answer.find("\r\nAllow: GET, POST, OPTIONS\r\n") != std::string::npos, bMethod);
        EXPECT_NE(m_trace.Text().find(c.trace), std::string::npos);
    }
    EXPECT_EQ(m_server.RequestCount(), 0);
    EXPECT_NE(Ask(kGet).find("{\"method\":\"GET\"}"), std::string::npos);
}

// A client that asks leave to send its body gets "100 Continue" once the headers are read, and only then
// sends it; one that sent the body with its headers gets no such line.
TEST_F(XHttpServerTest, ExpectContinueIsAnsweredBeforeTheBody)
{
    LoopbackClient waiting(Port());
    ASSERT_TRUE(
        waiting.Send("POST /j HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
    char line[64] = {};
    ASSERT_FALSE(waiting.IsQuietFor(LoopbackClient::kGuardMs));
    const std::string expected = "HTTP/1.1 100 Continue\r\n\r\n";
    ASSERT_EQ(::recv(waiting.GetFd(), line, expected.size(), MSG_WAITALL),
              static_cast<ssize_t>(expected.size()));
    EXPECT_EQ(std::string(line), expected);
    ASSERT_TRUE(waiting.Send("{}"));
    const std::string answer = waiting.ReadToClose();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer;

    const std::string whole =
        Ask("POST /j HTTP/1.1\r\nHost: a\r\nexpect: 100-Continue\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_EQ(whole.rfind("HTTP/1.1 200 OK", 0), 0u) << whole;
    EXPECT_EQ(m_server.RequestCount(), 2);
}

TEST_F(XHttpServerTest, HalfRequestHoldsUpNobody)
{
    LoopbackClient slow(Port());
    ASSERT_TRUE(slow.Send("POST /slow HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123"));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nDeliveries >= 1; }));

    // Another client is answered while the first request is still open; a browser's preflight
    // reaches the application as a method of its own.
    EXPECT_NE(
        Ask("OPTIONS /OstraServer/P1 HTTP/1.1\r\nOrigin: http://x\r\n\r\n").find("{\"method\":\"OPTIONS\"}"),
        std::string::npos);
    EXPECT_NE(Ask(kGet).find("200 OK"), std::string::npos);

    ASSERT_TRUE(slow.Send("456789"));
    EXPECT_NE(slow.ReadToClose().find("200 OK"), std::string::npos);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "OPTIONS");
    EXPECT_EQ(requests[2].body, "0123456789");
}

// At the limit the server stops accepting: the next client waits in the backlog, unanswered and not
// closed, and is served as soon as a place frees.
TEST_F(XHttpServerTest, PastTheLimitAClientWaitsForAFreedPlace)
{
    RestartWithLimit(kLimit);
    m_server.SetCrowdedIdleLimit(4 * LoopbackClient::kGuardMs);  // no silent session gives way here
    std::vector<std::unique_ptr<LoopbackClient>> waiting;
    for (int i = 0; i < kLimit; ++i) {
        waiting.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(waiting.back()->Send("POST /wait HTTP/1.1\r\nContent-Length: 2\r\n\r\n"));
    }
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.GetSessionCount() == kLimit; }));

    LoopbackClient next(Port());
    ASSERT_TRUE(next.IsConnected());
    ASSERT_TRUE(next.Send(kGet));
    EXPECT_TRUE(next.IsQuietFor(300));
    EXPECT_EQ(m_server.GetSessionCount(), kLimit);

    waiting.front()->Close();
    EXPECT_NE(next.ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_trace.Count("Out of socket count"), 0);

    // The waiting ones still complete.
    ASSERT_TRUE(waiting.back()->Send("{}"));
    EXPECT_NE(waiting.back()->ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_server.RequestCount(), 2);
}

TEST_F(XHttpServerTest, TwoHundredConcurrentClientsAreAllAnswered)
{
    constexpr int kClients = 200;
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(clients.back()->IsConnected()) << i;
        ASSERT_TRUE(clients.back()->Send(kGet)) << i;
    }
    int nAnswered = 0;
    for (const auto& client : clients) {
        if (client->ReadToClose().find("{\"method\":\"GET\"}") != std::string::npos) ++nAnswered;
    }
    EXPECT_EQ(nAnswered, kClients);
    EXPECT_EQ(m_server.RequestCount(), kClients);
}

// Every place is held by a client that has gone silent: the longest-silent one that is still reading
// its request gives way to a waiting client; one whose request is whole and waits for its answer does
// not.
TEST_F(XHttpServerTest, SilentClientsGiveWayToAWaitingOne)
{
    RestartWithLimit(kLimit);
    m_server.SetCrowdedIdleLimit(1000);
    LoopbackClient held(Port());
    ASSERT_TRUE(held.Send("POST /hold HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_held.size() == 1; }));
    std::vector<std::unique_ptr<LoopbackClient>> silent;
    // Each sends the first byte of a request and then nothing.
    for (int i = 1; i < kLimit; ++i) {
        silent.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(silent.back()->Send("G"));
    }
    ASSERT_TRUE(m_server.WaitFor(
        [&] { return m_server.m_nDeliveries >= kLimit && m_server.GetSessionCount() == kLimit; }));

    LoopbackClient newcomer(Port());
    ASSERT_TRUE(newcomer.Send(kGet));
    EXPECT_NE(newcomer.ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_trace.Count("sessions full, client waiting: closing handle"), 1);

    XHttpResponse response;
    response.SetStatus(200);
    response.AppendBody("{\"Result\":\"success\"}");
    m_server.SendResponse(m_server.Requests().front().nHandle, response);
    m_server.Disconnect(m_server.Requests().front().nHandle, false);
    EXPECT_NE(held.ReadToClose().find("success"), std::string::npos);
}

// Clients wait while every place is held: half by connections in the middle of a request, half by
// connections that have sent nothing. Those that sent nothing give way, one per waiting client, after a
// short silence, while requests in the middle are not cut: the waiting clients are answered and every
// request begun still completes.
TEST_F(XHttpServerTest, ConnectionsThatSentNothingGiveWayFirst)
{
    RestartWithLimit(kLimit);
    m_server.SetCrowdedIdleLimit(4 * LoopbackClient::kGuardMs);  // no request begun gives way here
    std::vector<std::unique_ptr<LoopbackClient>> begun;
    for (int i = 0; i < kLimit / 2; ++i) {
        begun.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(begun.back()->Send("POST /begun HTTP/1.1\r\nContent-Length: 2\r\n\r\n"));
    }
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int i = kLimit / 2; i < kLimit; ++i) idle.push_back(std::make_unique<LoopbackClient>(Port()));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nAccepted == kLimit; }));

    std::vector<std::unique_ptr<LoopbackClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(waiting.back()->Send(kGet));
    }
    for (const auto& client : waiting) EXPECT_NE(client->ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_trace.Count("sessions full, client waiting: closing handle"), 3);
    for (const auto& client : begun) {
        ASSERT_TRUE(client->Send("{}"));
        EXPECT_NE(client->ReadToClose().find("200 OK"), std::string::npos);
    }
}

// A hundred clients each send a byte now and then, so none looks silent, but no request of theirs is
// ever whole: the deadline closes them, and a client behind them in the backlog is answered.
TEST(XServerTest, TricklingClientsAreClosedAtTheRequestDeadline)
{
    TraceCapture trace(kMainTraceKey);
    RecordingServer server;
    server.SetRequestDeadline(2000);
    server.SetMaxSession(kLimit);
    ASSERT_EQ(server.StartUp(0), 0);
    std::vector<std::unique_ptr<LoopbackClient>> trickling;
    for (int i = 0; i < 100; ++i) {
        trickling.push_back(std::make_unique<LoopbackClient>(server.GetPort()));
        ASSERT_TRUE(trickling.back()->Send("GET /slow HTTP/1.1\r\nX-Slow: "));
    }
    LoopbackClient valid(server.GetPort());
    ASSERT_TRUE(valid.Send(kGet));
    std::future<std::string> answer = std::async(std::launch::async, [&] { return valid.ReadToClose(); });
    while (answer.wait_for(std::chrono::milliseconds(400)) != std::future_status::ready) {
        for (const auto& client : trickling) client->Send("a");  // a closed one fails: that is fine
    }
    EXPECT_NE(answer.get().find("200 OK"), std::string::npos);
    EXPECT_GT(trace.Count("request not complete within 2000 ms. session close."), 0);
    EXPECT_EQ(trace.Count("sessions full, client waiting"), 0);
}

TEST_F(XHttpServerTest, LongAnswerGoesOutWhileOthersAreServed)
{
    // A small receive buffer and no reading: the answer cannot go out in one send.
    LoopbackClient reluctant(Port(), 4096);
    ASSERT_TRUE(reluctant.Send("GET /big HTTP/1.1\r\nA: b\r\n\r\n"));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_requests.size() == 1; }));

    EXPECT_NE(Ask(kGet).find("200 OK"), std::string::npos);

    bool bClosed = false;
    const std::string answer = reluctant.ReadToClose(&bClosed);
    EXPECT_TRUE(bClosed);
    const std::size_t bodyStart = answer.find("\r\n\r\n") + 4;
    ASSERT_EQ(answer.size() - bodyStart, static_cast<std::size_t>(RecordingServer::kBigBody) + 2);
    for (std::size_t i = 0; i < RecordingServer::kBigBody; i += 4096)
        ASSERT_EQ(answer[bodyStart + i], static_cast<char>('0' + (i / 4096) % 10)) << i;
    EXPECT_EQ(m_trace.Count("Send error"), 0);
}

TEST_F(XHttpServerTest, AnswersLaterFromAnotherThread)
{
    LoopbackClient client(Port());
    ASSERT_TRUE(client.Send("POST /hold HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_held.size() == 1; }));
    const int nHandle = m_server.Requests().front().nHandle;

    std::thread answering([&] {
        XHttpResponse response;
        response.SetStatus(200);
        response.AppendBody("{\"Result\":\"success\"}");
        m_server.SendResponse(nHandle, response);
        m_server.Disconnect(nHandle, false);
    });
    answering.join();
    EXPECT_NE(client.ReadToClose().find("{\"Result\":\"success\"}"), std::string::npos);

    // The handle is not given to the next connection: an answer sent late on it goes nowhere.
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nDisconnected == 1; }));
    LoopbackClient next(Port());
    ASSERT_TRUE(next.Send("POST /hold HTTP/1.1\r\nContent-Length: 0\r\n\r\n"));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_held.size() == 2; }));
    XHttpResponse late;
    late.SetStatus(200);
    m_server.SendResponse(nHandle, late);
    m_server.Disconnect(nHandle, true);
    EXPECT_EQ(m_trace.Count("handle : " + std::to_string(nHandle) + " is NULL"), 2);
    EXPECT_EQ(m_trace.Count("Send error 0/"), 1);
    m_server.Disconnect(m_server.Requests().back().nHandle, true);
    EXPECT_TRUE(next.ClosedWithoutAnswer());
}

TEST_F(XHttpServerTest, ConnectionGoneMidBodyIsTracedAndNotDelivered)
{
    LoopbackClient client(Port());
    const std::string partial = "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123";
    ASSERT_TRUE(client.Send(partial));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nDeliveries >= 1; }));
    client.Close();
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nDisconnected == 1; }));
    EXPECT_EQ(m_trace.Count("Invalid Http Request. Content-Length : 10, readBytes : " +
                            std::to_string(partial.size())),
              1);
    EXPECT_EQ(m_server.RequestCount(), 0);
}

TEST_F(XHttpServerTest, RefusedPeersAndUnknownHandles)
{
    m_server.SetRefuse(true);
    LoopbackClient refused(Port());
    EXPECT_TRUE(refused.ClosedWithoutAnswer());
    EXPECT_EQ(m_trace.Count("Accepted error : handle : "), 1);
    m_server.SetRefuse(false);

    EXPECT_NE(Ask(kGet).find("200 OK"), std::string::npos);
    const auto peers = m_server.AcceptedPeers();
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[1].rfind("127.0.0.1:", 0), 0u) << peers[1];

    m_server.Disconnect(424242, true);
    EXPECT_EQ(m_server.Send(424242, "x", 1), 0);
    EXPECT_EQ(m_trace.Count("handle : 424242 is NULL"), 2);
}

std::string KeptGet(const std::string& path, const std::string& headers = "")
{
    return "GET " + path + " HTTP/1.1\r\nHost: h\r\n" + headers + "\r\n";
}

std::string ClosingGet(const std::string& path)
{
    return KeptGet(path, "Connection: close\r\n");
}

// The client decides whether its connection stays for the next request: HTTP/1.1 unless it says
// "Connection: close", HTTP/1.0 only with "Connection: keep-alive". An answer that closes says so, and
// one kept for HTTP/1.0 says that.
TEST_F(XHttpServerTest, TheClientDecidesWhetherItsConnectionStays)
{
    struct Case
    {
        const char* name;
        std::string request;
        bool bKept;
        const char* connection;  // the answer's Connection header, empty for none
    };
    const Case cases[] = {
        {"HTTP/1.1", KeptGet("/ka/a"), true, ""},
        {"HTTP/1.1 with close", ClosingGet("/ka/a"), false, "close"},
        {"close among options", KeptGet("/ka/a", "connection: TE, Close\r\n"), false, "close"},
        {"HTTP/1.0", "GET /ka/a HTTP/1.0\r\n\r\n", false, "close"},
        {"HTTP/1.0 with keep-alive", "GET /ka/a HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true,
         "keep-alive"},
        {"a POST", Post("/ka/a", "{}"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackClient client(Port());
        ASSERT_TRUE(client.Send(c.request));
        const std::string answer = client.ReadAnswer();
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("\"url\":\"/ka/a\""), std::string::npos) << answer;
        const std::size_t at = answer.find("\r\nConnection: ");
        EXPECT_EQ(
            at == std::string::npos ? "" : answer.substr(at + 14, answer.find("\r\n", at + 2) - at - 14),
            c.connection);
        if (c.bKept) {
            ASSERT_TRUE(client.Send(ClosingGet("/ka/b")));
            EXPECT_NE(client.ReadAnswer().find("\"url\":\"/ka/b\""), std::string::npos);
        }
        EXPECT_TRUE(client.ClosesWithNothingMore());
    }
}

// A client that sends its requests without waiting for the answers gets them in order, each whole:
// none is read before the answer ahead of it is out, however many come at once (more than the server
// reads ahead) and whatever their bodies.
TEST_F(XHttpServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    constexpr int kCount = 3000;
    std::string requests = Post("/ka/hold", "first");
    for (int i = 0; i < kCount; ++i) {
        const std::string path = "/ka/" + std::to_string(i);
        requests += i % 3 == 0 ? Post(path, "body" + std::to_string(i)) : KeptGet(path);
    }
    requests += ClosingGet("/ka/last");
    LoopbackClient client(Port());
    // Sent apart: the server stops reading while the first request waits for its answer.
    std::thread sending([&] { EXPECT_TRUE(client.Send(requests)); });
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_held.size() == 1; }));
    EXPECT_TRUE(client.IsQuietFor(300));
    EXPECT_EQ(m_server.RequestCount(), 1);

    XHttpResponse held;
    held.SetStatus(200);
    held.AppendBody("{\"url\":\"/ka/hold\"}");
    ASSERT_TRUE(m_server.SendAnswer(m_server.m_held.front(), held));
    EXPECT_NE(client.ReadAnswer().find("\"url\":\"/ka/hold\""), std::string::npos);
    for (int i = 0; i < kCount; ++i) {
        const std::string answer = client.ReadAnswer();
        const std::string body = i % 3 == 0 ? "body" + std::to_string(i) : "";
        ASSERT_NE(answer.find("{\"url\":\"/ka/" + std::to_string(i) + "\",\"body\":\"" + body + "\"}"),
                  std::string::npos)
            << i << ": " << answer;
    }
    EXPECT_NE(client.ReadAnswer().find("\"url\":\"/ka/last\""), std::string::npos);
    EXPECT_TRUE(client.ClosesWithNothingMore());
    sending.join();
    EXPECT_EQ(m_server.RequestCount(), kCount + 2);
}

// A kept connection idle between requests is closed after the keep-alive time; one whose request waits
// for its answer is busy, however long it waits.
TEST(XServerTest, AKeptConnectionIsClosedAfterItsIdleTime)
{
    TraceCapture trace(kMainTraceKey);
    RecordingServer server;
    server.SetKeepAliveTimeout(300);
    ASSERT_EQ(server.StartUp(0), 0);
    LoopbackClient idle(server.GetPort());
    ASSERT_TRUE(idle.Send(KeptGet("/ka/1")));
    EXPECT_NE(idle.ReadAnswer().find("200 OK"), std::string::npos);
    ASSERT_TRUE(idle.Send(KeptGet("/ka/2")));
    EXPECT_NE(idle.ReadAnswer().find("200 OK"), std::string::npos);
    EXPECT_TRUE(idle.ClosesWithNothingMore());
    EXPECT_EQ(trace.Count("kept connection idle for 300 ms. session close."), 1);

    LoopbackClient waiting(server.GetPort());
    ASSERT_TRUE(waiting.Send(KeptGet("/ka/1") + KeptGet("/ka/hold")));
    EXPECT_NE(waiting.ReadAnswer().find("200 OK"), std::string::npos);
    ASSERT_TRUE(server.WaitFor([&] { return server.m_held.size() == 1; }));
    EXPECT_TRUE(waiting.IsQuietFor(2000));
    XHttpResponse response;
    response.SetStatus(200);
    ASSERT_TRUE(server.SendAnswer(server.m_held.front(), response));
    EXPECT_EQ(waiting.ReadAnswer().rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_EQ(trace.Count("kept connection idle for 300 ms. session close."), 1);
}

// Every place is held, half by kept connections idle between requests and half by connections that
// have sent nothing: the kept ones give way first, one for each waiting client.
TEST_F(XHttpServerTest, KeptConnectionsGiveWayFirstAtTheLimit)
{
    RestartWithLimit(kLimit);
    m_server.SetCrowdedUnusedLimit(4 * LoopbackClient::kGuardMs);  // no unused connection gives way here
    std::vector<std::unique_ptr<LoopbackClient>> kept;
    for (int i = 0; i < kLimit / 2; ++i) {
        kept.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(kept.back()->Send(KeptGet("/ka/" + std::to_string(i))));
        ASSERT_NE(kept.back()->ReadAnswer().find("200 OK"), std::string::npos);
    }
    std::vector<std::unique_ptr<LoopbackClient>> unused;
    for (int i = kLimit / 2; i < kLimit; ++i) unused.push_back(std::make_unique<LoopbackClient>(Port()));
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_nAccepted == kLimit; }));

    std::vector<std::unique_ptr<LoopbackClient>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(waiting.back()->Send(kGet));
    }
    for (const auto& client : waiting) EXPECT_NE(client->ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_trace.Count("sessions full, client waiting: closing handle"), 3);
    EXPECT_EQ(m_trace.Count("kept between requests for"), 3);
    // The connections that sent nothing are all still served.
    for (const auto& client : unused) ASSERT_TRUE(client->Send(ClosingGet("/ka/late")));
    for (const auto& client : unused) EXPECT_NE(client->ReadAnswer().find("200 OK"), std::string::npos);
}

// Every place is held by a request waiting for its answer: once one is answered, its kept connection
// gives way to the client waiting at the limit.
TEST_F(XHttpServerTest, AConnectionAnsweredAtTheLimitGivesWayToAWaitingClient)
{
    m_server.SetKeepAliveTimeout(4 * LoopbackClient::kGuardMs);  // no kept connection times out here
    RestartWithLimit(kLimit);
    std::vector<std::unique_ptr<LoopbackClient>> held;
    for (int i = 0; i < kLimit; ++i) {
        held.push_back(std::make_unique<LoopbackClient>(Port()));
        ASSERT_TRUE(held.back()->Send(KeptGet("/ka/hold")));
    }
    ASSERT_TRUE(m_server.WaitFor([&] { return m_server.m_held.size() == kLimit; }));
    LoopbackClient waiting(Port());
    ASSERT_TRUE(waiting.Send(kGet));
    EXPECT_TRUE(waiting.IsQuietFor(300));

    XHttpResponse response;
    response.SetStatus(200);
    ASSERT_TRUE(m_server.SendAnswer(m_server.m_held.front(), response));
    EXPECT_NE(waiting.ReadToClose().find("200 OK"), std::string::npos);
    EXPECT_EQ(m_trace.Count("kept between requests for"), 1);
}

// Every request of a kept connection has the limits of the first: the size cap of its headers, and the
// deadline counted from its own first byte.
TEST(XServerTest, EveryRequestOfAKeptConnectionHasTheLimitsOfTheFirst)
{
    TraceCapture trace(kMainTraceKey);
    RecordingServer server;
    server.SetRequestDeadline(1500);
    ASSERT_EQ(server.StartUp(0), 0);

    LoopbackClient endless(server.GetPort());
    ASSERT_TRUE(endless.Send(KeptGet("/ka/1")));
    EXPECT_NE(endless.ReadAnswer().find("200 OK"), std::string::npos);
    endless.Send("GET /ka/2 HTTP/1.1\r\nX: " + std::string(70000, 'a'));  // the close may come first
    EXPECT_TRUE(endless.ClosesWithNothingMore());
    EXPECT_EQ(trace.Count("Request too large. Content-Length : 0"), 1);

    // A second request begun long after the first is not late, and one that trickles past its own
    // deadline is.
    LoopbackClient trickling(server.GetPort());
    ASSERT_TRUE(trickling.Send(KeptGet("/ka/1")));
    EXPECT_NE(trickling.ReadAnswer().find("200 OK"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(trickling.Send("GET /ka/2 HTTP/1.1\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(trickling.Send("Host: h\r\n\r\n"));
    EXPECT_NE(trickling.ReadAnswer().find("\"url\":\"/ka/2\""), std::string::npos);
    ASSERT_TRUE(trickling.Send("GET /ka/3 HTTP/1.1\r\nX-Slow: "));
    for (int i = 0; i < 40 && trickling.IsQuietFor(200); ++i) trickling.Send("a");
    EXPECT_TRUE(trickling.ClosesWithNothingMore());
    EXPECT_EQ(trace.Count("request not complete within 1500 ms. session close."), 1);
}

// A stop that comes while the manage thread turns from one wait to the next must still end it: the
// wake is cleared before the stop flag is read, never after. Repeated, because the turn is short.
TEST(XSessionManagerTest, ShutdownDuringTheTurnBetweenWaitsEnds)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread stopping([&] {
        for (int i = 0; i < 3000; ++i) {
            XSessionManager manager(0, nullptr, nullptr);
            if (!manager.Start()) {
                ADD_FAILURE() << "the manager's threads did not start";
                break;
            }
            manager.Wake();
            manager.Shutdown();
        }
        done.set_value();
    });
    if (finished.wait_for(std::chrono::milliseconds(4 * LoopbackClient::kGuardMs)) !=
        std::future_status::ready) {
        std::fprintf(stderr, "a manager's Shutdown never returned\n");
        std::abort();
    }
    stopping.join();
}

TEST(XServerTest, ClosesIdleConnections)
{
    TraceCapture trace(kMainTraceKey);
    RecordingServer server;
    server.SetInactTimeout(300);
    ASSERT_EQ(server.StartUp(0), 0);
    LoopbackClient quiet(server.GetPort());
    EXPECT_TRUE(quiet.ClosedWithoutAnswer());
    EXPECT_EQ(trace.Count("Check inactivitime. session close."), 1);
}

TEST(XServerTest, StartUpNamesTheProcessOnABusyPort)
{
    TraceCapture trace(kMainTraceKey);
    CListenSocket other;
    ListenStep step = ListenStep::kNone;
    ASSERT_EQ(other.Open(0, ListenScope::kLoopback, false, &step), 0);
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);

    RecordingServer server;
    EXPECT_EQ(server.StartUp(other.GetPort()), -1);
    EXPECT_FALSE(server.IsStarted());
    EXPECT_EQ(trace.Count("port inuse another process " + comm + "."), 1);

    // Once the port is free the same server starts, and a second StartUp changes nothing.
    const int nPort = other.GetPort();
    other.Close();
    ASSERT_EQ(server.StartUp(nPort), 0);
    EXPECT_EQ(server.StartUp(nPort), 0);
    EXPECT_EQ(server.GetPort(), nPort);
    server.Stop();
    EXPECT_FALSE(server.IsStarted());
}

}  // namespace
