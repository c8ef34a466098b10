#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "COstraHttpServer.h"
#include "CRequestResultStore.h"
#include "CTraceMessageSink.h"
#include "CZPNJson.h"
#include "GateController.h"
#include "IJobPreviewer.h"
#include "LocalAddresses.h"
#include "OstraVersion.h"
#include "ResultCode.h"
#include "WaitUntil.h"

namespace {

constexpr int kGuardMs = 30000;
const char* const kJob = R"({"id":21,"functions":{"func0":{"printBuffer":[]}}})";
const char* const kHeldJob = R"({"id":22,"functions":{"func0":{"hold":[]}}})";

// One HTTP exchange over loopback from the given source address: the server's answer, read by its
// Content-Length (up to the close for an answer without one), split into the status line, the header
// block and the body. The connection may carry several exchanges.
struct Reply
{
    std::string status;
    std::string headers;
    std::string body;
    // The bytes after the blank line that ends the headers, as sent.
    std::string rawBody;
    bool answered = false;
};

class Connection
{
public:
    Connection(int port, const char* source = "127.0.0.1", const char* target = "127.0.0.1")
    {
        const bool bIPv6 = std::string(target).find(':') != std::string::npos;
        m_fd = ::socket(bIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bIPv6) {
            sockaddr_in6 server{};
            server.sin6_family = AF_INET6;
            server.sin6_port = htons(static_cast<unsigned short>(port));
            ::inet_pton(AF_INET6, target, &server.sin6_addr);
            m_bConnected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0;
            return;
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<unsigned short>(port));
        ::inet_pton(AF_INET, target, &server.sin_addr);
        m_bConnected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) == 0;
    }
    ~Connection() { ::close(m_fd); }

    bool IsConnected() const { return m_bConnected; }

    void Send(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& extraHeaders = "")
    {
        std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
        if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        SendRaw(request + "\r\n" + body);
    }

    void SendRaw(const std::string& request)
    {
        for (std::size_t at = 0; m_bConnected && at < request.size();) {
            const ssize_t sent = ::send(m_fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
            if (sent <= 0 && errno != EINTR) return;
            if (sent > 0) at += static_cast<std::size_t>(sent);
        }
    }

    Reply Receive()
    {
        Reply reply;
        std::size_t end = m_strUnread.find("\r\n\r\n");
        while (end == std::string::npos) {
            if (!ReadMore()) return reply;
            end = m_strUnread.find("\r\n\r\n");
        }
        reply.answered = true;
        reply.status = m_strUnread.substr(0, m_strUnread.find("\r\n"));
        reply.headers = m_strUnread.substr(0, end + 2);
        const std::size_t lengthAt = reply.headers.find("\r\nContent-Length: ");
        std::size_t bodyEnd = std::string::npos;
        if (lengthAt != std::string::npos)
            bodyEnd = end + 4 + std::stoul(reply.headers.substr(lengthAt + 18));
        else if (reply.status.find(" 204 ") != std::string::npos)
            bodyEnd = end + 4;
        // Without a length the body ends with the connection.
        while (m_strUnread.size() < bodyEnd && ReadMore()) {
        }
        reply.rawBody =
            m_strUnread.substr(end + 4, bodyEnd == std::string::npos ? bodyEnd : bodyEnd - end - 4);
        m_strUnread.erase(0, std::min(bodyEnd, m_strUnread.size()));
        reply.body = reply.rawBody;
        // The answer ends with one line end after the body.
        if (reply.body.size() >= 2) reply.body.resize(reply.body.size() - 2);
        return reply;
    }

    // True when the server closes the connection with nothing more to read.
    bool ClosesWithNothingMore()
    {
        while (ReadMore()) {
        }
        return m_bClosed && m_strUnread.empty();
    }

    Reply Exchange(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& extraHeaders = "")
    {
        Send(method, path, body, extraHeaders);
        return Receive();
    }

    // Reads until the bytes received hold the text (kept unread); false at the close or after the guard.
    bool ReadUntil(const std::string& text)
    {
        while (m_strUnread.find(text) == std::string::npos) {
            if (!ReadMore()) return false;
        }
        return true;
    }
    const std::string& Unread() const { return m_strUnread; }

    // True when the server has sent something (or closed) that waits to be read.
    bool HasAnswerWaiting() const
    {
        pollfd entry{m_fd, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

private:
    // Reads what comes next onto the unread bytes: false at the close (or after the guard time).
    bool ReadMore()
    {
        char buffer[4096];
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, kGuardMs) <= 0) return false;
            const ssize_t received = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (received < 0 && errno == EINTR) continue;
            if (received <= 0) {
                m_bClosed = true;
                return false;
            }
            m_strUnread.append(buffer, static_cast<std::size_t>(received));
            return true;
        }
    }

    int m_fd = -1;
    bool m_bConnected = false;
    bool m_bClosed = false;
    std::string m_strUnread;
};

std::string Member(const std::string& json, const char* name)
{
    CZPNJson document;
    if (!document.Parse(json.c_str())) return "<not JSON: " + json + ">";
    return document.GetString(name).GetBuffer();
}

// The front end, telling the test how many complete requests have reached it.
class CountingServer : public COstraHttpServer
{
public:
    using COstraHttpServer::COstraHttpServer;
    ~CountingServer() override { StopServer(); }

    int RequestCount()
    {
        std::lock_guard<std::mutex> lock(m_mutexCount);
        return m_nCount;
    }
    bool WaitForRequests(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutexCount);
        return m_condCount.wait_for(lock, std::chrono::milliseconds(kGuardMs),
                                    [&] { return m_nCount >= count; });
    }

protected:
    void HttpRequestReceived(int handle, XHttpRequest& request) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutexCount);
            ++m_nCount;
        }
        m_condCount.notify_all();
        COstraHttpServer::HttpRequestReceived(handle, request);
    }

private:
    std::mutex m_mutexCount;
    std::condition_variable m_condCount;
    int m_nCount = 0;
};

// The program's front end over its real services, with gate controllers for printers.
class COstraHttpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store.SetFinalListener([this] { m_inquiries.NotifyResultStored(); });
        m_inquiries.SetResponder(&m_server);
        m_devices.SetControllerFactory(&m_factory);
        ASSERT_TRUE(m_devices.AddDevice("Printer1|1|X|1|127.0.0.1:9100"));
        ASSERT_TRUE(m_devices.AddDevice("Retired|1|X|1|127.0.0.1:9101"));
        ASSERT_TRUE(m_devices.UpdateDevice("Retired|5|X|1|127.0.0.1:9101"));
        ASSERT_TRUE(m_server.StartServer(0, true));
        m_port = m_server.GetPort();
    }
    void TearDown() override
    {
        m_factory.m_gate.Open();
        m_server.StopServer();
        m_inquiries.StopWorker();
    }

    Reply Exchange(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& extraHeaders = "")
    {
        Connection connection(m_port);
        return connection.Exchange(method, path, body, extraHeaders);
    }

    CRequestResultStore m_store;
    CTraceMessageSink m_sink;
    CGateControllerFactory m_factory{m_store, m_sink};
    CInquiryManager m_inquiries{m_store};
    CDeviceManager m_devices{m_store};
    CountingServer m_server{m_devices, m_inquiries, m_store};
    int m_port = 0;
};

TEST_F(COstraHttpServerTest, UrlGrammarChoosesTheAnswer)
{
    const std::string notFound = R"({"RequestID":0,"Result":"not found match device"})";
    const std::string productPage = "<html><h1>VELD Ostra Server</h1>\n<p>\n\n</html>\n";
    struct Row
    {
        const char* method;
        const char* path;
        const char* body;
        const char* status;
        std::string answer;  // the body, or "ready" for a job's full answer
    };
    const Row rows[] = {
        {"POST", "/OstraServer/Printer1", kJob, "HTTP/1.1 200 OK", "ready"},
        {"POST", "/tessaro/Printer1.zpn", kJob, "HTTP/1.1 200 OK", "ready"},
        {"POST", "//OstraBrowser//Printer1/", kJob, "HTTP/1.1 200 OK", "ready"},
        {"POST", "/ostraserver/Printer1", kJob, "HTTP/1.1 404 Not Found", ""},
        {"GET", "/", "", "HTTP/1.1 404 Not Found", ""},
        {"POST", "/OstraServer", kJob, "HTTP/1.1 404 Not Found", ""},
        {"GET", "/OstraServer/", "", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/OstraServer/Tessaro/other", "", "HTTP/1.1 404 Not Found", ""},
        {"PUT", "/tessaro/", "", "HTTP/1.1 404 Not Found", ""},
        {"POST", "/OstraServer/Nobody", kJob, "HTTP/1.1 404 Not Found", ""},
        {"POST", "/OstraServer/Retired", kJob, "HTTP/1.1 200 OK", notFound},
        {"POST", "/OstraServer/Printer1/other", kJob, "HTTP/1.1 404 Not Found", ""},
        {"POST", "/OstraServer/Printer1/checkStatus", R"({"ResponseID":"AbCdEfGh"})", "HTTP/1.1 200 OK",
         R"({"RequestID":0,"Result":"error json data"})"},
        {"POST", "/OstraServer/Printer1/checkStatus", "not json", "HTTP/1.1 400 Bad Request",
         R"({"RequestID":0,"Result":"invalid json data"})"},
        {"POST", "/OstraServer/Printer1.zpn/checkStatus.zpn", R"({"RequestID":1,"ResponseID":"\"\""})",
         "HTTP/1.1 400 Bad Request", R"({"RequestID":0,"Result":"invalid json data"})"},
        {"POST", "/OstraServer/Printer1/checkStatus", R"({"RequestID":1,"ResponseID":"Unknown1"})",
         "HTTP/1.1 200 OK", notFound},
        {"GET", "/OstraServer/device", "", "HTTP/1.1 200 OK",
         "<html><h1>VELD Ostra Server</h1>\n<p>\n" + std::string(m_devices.MakeDeviceTable().GetBuffer()) +
             "\n</html>\n"},
        {"GET", "/tessaro/Printer1", "", "HTTP/1.1 200 OK", productPage},
        {"GET", "/OstraServer/Nobody", "", "HTTP/1.1 404 Not Found", ""},
        {"GET", "/OstraServer//", "", "HTTP/1.1 200 OK", ""},
        {"GET", "/OstraServer/Printer1/Unknown1", "", "HTTP/1.1 200 OK", notFound},
        {"PUT", "/OstraServer/Printer1", kJob, "HTTP/1.1 500 Internal Server Error", ""},
        {"DELETE", "/OstraServer/Printer1", "", "HTTP/1.1 500 Internal Server Error", ""},
        {"OPTIONS", "/elsewhere", "", "HTTP/1.1 404 Not Found", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        const Reply reply = Exchange(row.method, row.path, row.body);
        ASSERT_TRUE(reply.answered);
        EXPECT_EQ(row.status, reply.status);
        EXPECT_NE(std::string::npos, reply.headers.find("\r\nAccess-Control-Allow-Origin: *\r\n"));
        EXPECT_NE(std::string::npos,
                  reply.headers.find(std::string("\r\nServer: Ostra Server/") + OSTRA_VERSION_TEXT + "\r\n"));
        // Every answer tells its length, and a JSON one its type.
        EXPECT_NE(std::string::npos,
                  reply.headers.find("\r\nContent-Length: " + std::to_string(reply.rawBody.size()) + "\r\n"));
        const bool bJson = reply.body.rfind("{", 0) == 0 || row.answer == "ready";
        EXPECT_EQ(bJson, reply.headers.find("\r\nContent-Type: application/json\r\n") != std::string::npos);
        if (row.answer == "ready") {
            EXPECT_EQ("ready", Member(reply.body, "Result"));
            EXPECT_EQ("21", Member(reply.body, "RequestID"));
        } else {
            EXPECT_EQ(row.answer, reply.body);
        }
    }
}

// One connection carries every kind of answer, each with the length of its body (a 204 has none), and
// stays open until the client asks it to close; HTTP/1.0 closes unless it asks to keep it.
TEST_F(COstraHttpServerTest, EveryAnswerLeavesTheConnectionOpenForTheNextRequest)
{
    struct Row
    {
        const char* method;
        const char* path;
        const char* body;
        const char* status;
    };
    const Row rows[] = {
        {"POST", "/OstraServer/Printer1", kJob, "HTTP/1.1 200 OK"},
        {"POST", "/OstraServer/Printer1/checkStatus", R"({"RequestID":1,"ResponseID":"Unknown1"})",
         "HTTP/1.1 200 OK"},
        {"POST", "/OstraServer/Printer1/checkStatus", "not json", "HTTP/1.1 400 Bad Request"},
        {"GET", "/OstraServer/device", "", "HTTP/1.1 200 OK"},
        {"GET", "/OstraServer/Tessaro/info", "", "HTTP/1.1 200 OK"},
        {"GET", "/elsewhere", "", "HTTP/1.1 404 Not Found"},
        {"PUT", "/OstraServer/Printer1", kJob, "HTTP/1.1 500 Internal Server Error"},
        {"OPTIONS", "/OstraServer/Printer1", "", "HTTP/1.1 204 No Content"},
        {"POST", "/OstraServer/Printer1/preview", kJob, "HTTP/1.1 404 Not Found"},
    };
    Connection connection(m_port);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.path);
        const Reply reply = connection.Exchange(row.method, row.path, row.body);
        EXPECT_EQ(row.status, reply.status);
        EXPECT_EQ(std::string::npos, reply.headers.find("\r\nConnection:"));
        if (reply.status.find(" 204 ") == std::string::npos)
            EXPECT_NE(
                std::string::npos,
                reply.headers.find("\r\nContent-Length: " + std::to_string(reply.rawBody.size()) + "\r\n"));
    }
    const Reply last = connection.Exchange("GET", "/OstraServer/device", "", "Connection: close\r\n");
    EXPECT_EQ("HTTP/1.1 200 OK", last.status);
    EXPECT_NE(std::string::npos, last.headers.find("\r\nConnection: close\r\n"));
    EXPECT_TRUE(connection.ClosesWithNothingMore());

    Connection old(m_port);
    old.SendRaw("GET /OstraServer/device HTTP/1.0\r\n\r\n");
    EXPECT_NE(std::string::npos, old.Receive().headers.find("\r\nConnection: close\r\n"));
    EXPECT_TRUE(old.ClosesWithNothingMore());
    Connection oldKept(m_port);
    oldKept.SendRaw("GET /OstraServer/device HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_NE(std::string::npos, oldKept.Receive().headers.find("\r\nConnection: keep-alive\r\n"));
    EXPECT_EQ("HTTP/1.1 200 OK", oldKept.Exchange("GET", "/OstraServer/Tessaro/info").status);
}

// A page posts its job and asks for its result on one connection, again and again: each inquiry waits on
// the connection while other clients are served, is answered once, and leaves nothing behind.
TEST_F(COstraHttpServerTest, JobsAndTheirInquiriesShareOneConnection)
{
    Connection page(m_port);
    const Reply held = page.Exchange("POST", "/OstraServer/Printer1", kHeldJob);
    const std::string heldId = Member(held.body, "ResponseID");
    ASSERT_EQ("ready", Member(held.body, "Result"));
    const std::string inquiry = R"({"RequestID":22,"ResponseID":")" + heldId + R"(")";
    EXPECT_EQ(
        "timeout",
        Member(page.Exchange("POST", "/OstraServer/Printer1/checkStatus", inquiry + R"(,"Timeout":0})").body,
               "Result"));
    page.Send("POST", "/OstraServer/Printer1/checkStatus", inquiry + "}");
    ASSERT_TRUE(WaitUntil([this] { return m_inquiries.GetInquiryCount() == 1; }, kGuardMs));
    // Another client is served meanwhile, and a second inquiry for the same job is refused.
    EXPECT_EQ("HTTP/1.1 404 Not Found", Exchange("GET", "/OstraServer/Printer1/" + heldId).status);
    EXPECT_FALSE(page.HasAnswerWaiting());
    m_factory.m_gate.Open();
    EXPECT_EQ("success", Member(page.Receive().body, "Result"));

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string id =
            Member(page.Exchange("POST", "/OstraServer/Printer1", kJob).body, "ResponseID");
        ASSERT_FALSE(id.empty());
        const Reply answer = i % 2 == 0 ? page.Exchange("GET", "/OstraServer/Printer1/" + id)
                                        : page.Exchange("POST", "/OstraServer/Printer1/checkStatus",
                                                        R"({"RequestID":21,"ResponseID":")" + id + R"("})");
        EXPECT_EQ("success", Member(answer.body, "Result"));
        EXPECT_EQ(id, Member(answer.body, "ResponseID"));
    }
    EXPECT_EQ(0, m_inquiries.GetInquiryCount());
    EXPECT_EQ("HTTP/1.1 200 OK", page.Exchange("GET", "/OstraServer/device").status);
}

// Every request of a kept connection must name this server, not only the first.
TEST_F(COstraHttpServerTest, EveryRequestOfAConnectionMustNameThisServer)
{
    Connection connection(m_port);
    EXPECT_EQ("HTTP/1.1 200 OK", connection.Exchange("GET", "/OstraServer/device").status);
    connection.SendRaw("GET /OstraServer/device HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    const Reply refused = connection.Receive();
    EXPECT_EQ("HTTP/1.1 421 Misdirected Request", refused.status);
    EXPECT_NE(std::string::npos, refused.headers.find("\r\nConnection: close\r\n"));
    EXPECT_TRUE(connection.ClosesWithNothingMore());
    EXPECT_EQ(1, m_server.RequestCount());
}

// A page of an origin not allowed can read why, and only that page can; its preflight passes so that
// the browser shows it the refusal. Allowed origins are written as the browser sends them, without
// their slashes, or as a bare host for both schemes.
TEST_F(COstraHttpServerTest, ARefusedOriginReadsWhy)
{
    XStringAList allowed;
    for (const char* entry : {"https://shop.example", "http:old.example", "127.0.0.1:8000"})
        allowed.Add(entry);
    m_server.SetAccessRules(allowed);
    struct Row
    {
        const char* origin;
        const char* status;
    };
    const Row rows[] = {
        {"https://shop.example", "HTTP/1.1 200 OK"},        {"http://old.example", "HTTP/1.1 200 OK"},
        {"https://127.0.0.1:8000", "HTTP/1.1 200 OK"},      {"http://shop.example", "HTTP/1.1 403 Forbidden"},
        {"https://evil.example", "HTTP/1.1 403 Forbidden"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.origin);
        const Reply reply =
            Exchange("GET", "/OstraServer/Tessaro/info", "", std::string("Origin: ") + row.origin + "\r\n");
        EXPECT_EQ(row.status, reply.status);
        if (std::string(row.status).find("403") == std::string::npos) continue;
        EXPECT_NE(std::string::npos,
                  reply.headers.find(std::string("\r\nAccess-Control-Allow-Origin: ") + row.origin + "\r\n"));
        EXPECT_NE(std::string::npos, reply.headers.find("\r\nContent-Type: application/json\r\n"));
        EXPECT_EQ("error", Member(reply.body, "Result"));
        EXPECT_EQ(std::string("the origin ") + row.origin +
                      " is not allowed to use this server (AllowedOrigins in tessaro.ini)",
                  Member(reply.body, "Reason"));
    }
    const Reply preflight =
        Exchange("OPTIONS", "/OstraServer/Printer1", "",
                 "Origin: https://evil.example\r\nAccess-Control-Request-Method: POST\r\n");
    EXPECT_EQ("HTTP/1.1 204 No Content", preflight.status);
}

// A body too large is refused before it is read, in words a page can read.
TEST_F(COstraHttpServerTest, ABodyOverTheCapIsAnswered413)
{
    Connection connection(m_port);
    connection.SendRaw(
        "POST /OstraServer/Printer1 HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: https://shop.example\r\n"
        "Content-Length: 67108865\r\n\r\n{");
    const Reply reply = connection.Receive();
    EXPECT_EQ("HTTP/1.1 413 Content Too Large", reply.status);
    EXPECT_NE(std::string::npos, reply.headers.find("\r\nAccess-Control-Allow-Origin: *\r\n"));
    EXPECT_NE(std::string::npos, reply.headers.find("\r\nContent-Type: application/json\r\n"));
    EXPECT_EQ("the body is larger than 64 MiB, the most a request may send", Member(reply.body, "Reason"));
}

TEST_F(COstraHttpServerTest, PreflightAllowsWhatThePageAsksFor)
{
    const Reply reply = Exchange("OPTIONS", "/OstraServer/Printer1/checkStatus", "",
                                 "Origin: http://127.0.0.1:8000\r\nAccess-Control-Request-Method: POST\r\n"
                                 "access-control-request-headers: content-type, x-trace\r\n"
                                 "Access-Control-Request-Private-Network: true\r\n");
    EXPECT_EQ("HTTP/1.1 204 No Content", reply.status);
    for (const char* header :
         {"Access-Control-Allow-Origin: *", "Access-Control-Allow-Methods: GET, POST, DELETE, OPTIONS",
          "Access-Control-Allow-Headers: content-type, x-trace",
          "Access-Control-Allow-Private-Network: true"}) {
        EXPECT_NE(std::string::npos, reply.headers.find(std::string("\r\n") + header + "\r\n")) << header;
    }
    // A 204 ends with its headers.
    EXPECT_EQ("", reply.rawBody);

    // Without those questions the answer holds only what is always allowed.
    const Reply plain = Exchange("OPTIONS", "/tessaro/anything/at/all");
    EXPECT_EQ("HTTP/1.1 204 No Content", plain.status);
    EXPECT_EQ(std::string::npos, plain.headers.find("Allow-Headers"));
    EXPECT_EQ(std::string::npos, plain.headers.find("Private-Network"));
    EXPECT_EQ("", plain.rawBody);
}

TEST_F(COstraHttpServerTest, InquiryWaitsForTheJobAndIsAnsweredOnce)
{
    const Reply ready = Exchange("POST", "/OstraServer/Printer1", kHeldJob);
    const std::string responseId = Member(ready.body, "ResponseID");
    ASSERT_EQ("ready", Member(ready.body, "Result"));
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));

    // The first inquiry waits on its open connection; a second one for the same job is refused.
    Connection waiting(m_port);
    waiting.Send("POST", "/OstraServer/Printer1/checkStatus",
                 R"({"RequestID":22,"ResponseID":")" + responseId + R"("})");
    while (m_inquiries.GetInquiryCount() == 0) std::this_thread::yield();
    EXPECT_EQ("HTTP/1.1 404 Not Found", Exchange("GET", "/OstraServer/Printer1/" + responseId).status);

    m_factory.m_gate.Open();
    const Reply answer = waiting.Receive();
    EXPECT_EQ("HTTP/1.1 200 OK", answer.status);
    EXPECT_EQ(R"({"RequestID":22,"ResponseID":")" + responseId + R"(","Result":"success"})", answer.body);
    EXPECT_NE(std::string::npos, answer.headers.find("\r\nContent-Type: application/json\r\n"));
    EXPECT_NE(std::string::npos,
              answer.headers.find("\r\nContent-Length: " + std::to_string(answer.rawBody.size()) + "\r\n"));
    // Delivered: the result is gone.
    EXPECT_EQ(R"({"RequestID":0,"Result":"not found match device"})",
              Exchange("GET", "/OstraServer/Printer1/" + responseId).body);
}

TEST_F(COstraHttpServerTest, AnEventStreamTellsJobsAndStatesAndHasALimit)
{
    Connection stream(m_port);
    stream.Send("GET", "/OstraServer/Tessaro/events");
    ASSERT_TRUE(stream.ReadUntil("\r\n\r\nretry: 3000\n\n"));
    EXPECT_EQ(0u, stream.Unread().rfind("HTTP/1.1 200 OK\r\n", 0));
    EXPECT_NE(std::string::npos, stream.Unread().find("\r\nContent-Type: text/event-stream\r\n"));
    EXPECT_NE(std::string::npos, stream.Unread().find("\r\nAccess-Control-Allow-Origin: *\r\n"));
    EXPECT_EQ(std::string::npos, stream.Unread().find("Content-Length"));

    // A job: its start with the printer busy, then its end with the state the printer was left in.
    const std::string id = Member(Exchange("POST", "/OstraServer/Printer1", kHeldJob).body, "ResponseID");
    const std::string job = "event: job\ndata: {\"printer\":\"Printer1\",\"ResponseID\":\"" + id;
    EXPECT_TRUE(stream.ReadUntil(job + R"(","state":"printing","printed":0,"total":1})"));
    EXPECT_TRUE(stream.ReadUntil(R"(data: {"printer":"Printer1","state":"busy","lastStatus":""})"));
    m_factory.m_gate.Open();
    EXPECT_TRUE(stream.ReadUntil(job + R"(","state":"done","printed":1,"total":1})"));
    EXPECT_TRUE(stream.ReadUntil(R"(data: {"printer":"Printer1","state":"online","lastStatus":"No Error"})"));

    // A stream beside it is told the last state at once; past the limit one more is answered 503, and a
    // stream whose client has gone makes room.
    std::vector<std::unique_ptr<Connection>> others;
    for (int n = 1; n < CEventStreams::kMaxStreams; ++n) {
        others.push_back(std::make_unique<Connection>(m_port));
        others.back()->Send("GET", "/tessaro/Tessaro/events");
        ASSERT_TRUE(others.back()->ReadUntil(R"("state":"online","lastStatus":"No Error"})"));
    }
    const Reply refused = Exchange("GET", "/OstraServer/Tessaro/events");
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", refused.status);
    EXPECT_NE(std::string::npos, refused.headers.find("\r\nRetry-After: 5\r\n"));
    others.clear();
    ASSERT_TRUE(WaitUntil([this] { return m_server.GetEventStreamCount() == 1; }, kGuardMs));
    Connection again(m_port);
    again.Send("GET", "/OstraBrowser/Tessaro/events");
    EXPECT_TRUE(again.ReadUntil("retry: 3000\n\n"));
}

TEST_F(COstraHttpServerTest, InquiryThatTimesOutLeavesTheResultForTheNextOne)
{
    const Reply ready = Exchange("POST", "/OstraServer/Printer1", kHeldJob);
    const std::string responseId = Member(ready.body, "ResponseID");
    const std::string inquiry = R"({"RequestID":22,"ResponseID":")" + responseId + R"(","Timeout":0})";
    const Reply timedOut = Exchange("POST", "/OstraServer/Printer1/checkStatus", inquiry);
    EXPECT_EQ(R"({"RequestID":22,"ResponseID":")" + responseId + R"(","Result":"timeout"})", timedOut.body);

    m_factory.m_gate.Open();
    const Reply final = Exchange("GET", "/OstraServer/Printer1/" + responseId);
    EXPECT_EQ(R"({"RequestID":22,"ResponseID":")" + responseId + R"(","Result":"success"})", final.body);
}

// An inquiry whose client leaves before the answer uses nothing up: a new inquiry may wait at once, and
// it gets the result.
TEST_F(COstraHttpServerTest, AnInquiryWhoseClientLeftLeavesTheResultToTheNext)
{
    const Reply ready = Exchange("POST", "/OstraServer/Printer1", kHeldJob);
    const std::string responseId = Member(ready.body, "ResponseID");
    ASSERT_TRUE(m_factory.m_gate.WaitForWaiters(1));
    {
        Connection leaving(m_port);
        leaving.Send("GET", "/OstraServer/Printer1/" + responseId);
        ASSERT_TRUE(WaitUntil([this] { return m_inquiries.GetInquiryCount() == 1; }, kGuardMs));
    }
    ASSERT_TRUE(WaitUntil([this] { return m_inquiries.GetInquiryCount() == 0; }, kGuardMs));

    Connection asking(m_port);
    asking.Send("POST", "/OstraServer/Printer1/checkStatus",
                R"({"RequestID":22,"ResponseID":")" + responseId + R"("})");
    ASSERT_TRUE(WaitUntil([this] { return m_inquiries.GetInquiryCount() == 1; }, kGuardMs));
    m_factory.m_gate.Open();
    EXPECT_EQ(R"({"RequestID":22,"ResponseID":")" + responseId + R"(","Result":"success"})",
              asking.Receive().body);
}

// A result dropped unfetched (here beyond the count kept) answers that it expired, in both inquiry forms,
// with a failure word a page reads as one.
TEST_F(COstraHttpServerTest, AnExpiredResultIsToldApartFromAnUnknownJob)
{
    for (int i = 0; i <= CRequestResultStore::kMaxFinalResults; ++i) {
        const std::string id = "Done" + std::to_string(i);
        ASSERT_TRUE(m_store.Register("Printer1", "5", id.c_str()));
        ASSERT_TRUE(m_store.Update(id.c_str(), kResultSuccess, "answer"));
    }
    const Reply answers[] = {
        Exchange("GET", "/OstraServer/Printer1/Done0"),
        Exchange("POST", "/OstraServer/Printer1/checkStatus", R"({"RequestID":1,"ResponseID":"Done0"})"),
    };
    for (const Reply& reply : answers) {
        SCOPED_TRACE(reply.body);
        EXPECT_EQ("HTTP/1.1 200 OK", reply.status);
        EXPECT_EQ("error", Member(reply.body, "Result"));
        EXPECT_EQ("expired", Member(reply.body, "kind"));
        EXPECT_EQ("5", Member(reply.body, "RequestID"));
    }
    EXPECT_EQ("answer", Exchange("GET", "/OstraServer/Printer1/Done1").body);
}

// A large job is whole at the server and being built: another client's job is answered meanwhile,
// before the large one. (16 MB keeps the sanitizer build quick; bench/ posts 60 MB.)
TEST_F(COstraHttpServerTest, ALargeJobHoldsUpNoOtherClient)
{
    const std::string text(16u << 20, 'A');
    const std::string large = R"({"id":30,"functions":{"func0":{"drawDeviceFont":[")" + text +
                              R"(",10,20,"3",1,1,0,"TRUE","false",1]}}})";
    Connection largeClient(m_port);
    largeClient.Send("POST", "/OstraServer/Printer1", large);
    ASSERT_TRUE(m_server.WaitForRequests(1));

    const auto start = std::chrono::steady_clock::now();
    const Reply small = Exchange("POST", "/OstraServer/Printer1", kJob);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ("ready", Member(small.body, "Result"));
    EXPECT_FALSE(largeClient.HasAnswerWaiting());
    RecordProperty("small_job_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));

    EXPECT_EQ("ready", Member(largeClient.Receive().body, "Result"));
}

// Draws a fixed picture once its gate opens.
class CGatedPreviewer : public IJobPreviewer
{
public:
    bool Preview(const XStringA&, const XStringA&, bool, int, std::vector<unsigned char>& png, XStringA&,
                 int&) override
    {
        m_gate.Pass();
        png = {0x89, 'P', 'N', 'G'};
        return true;
    }
    CGate m_gate;
};

// A picture being drawn is the job workers' business: the HTTP thread answers another client meanwhile.
TEST_F(COstraHttpServerTest, APreviewBeingDrawnHoldsUpNoOtherClient)
{
    CGatedPreviewer previewer;
    m_server.SetJobPreviewer(&previewer);
    Connection previewClient(m_port);
    previewClient.Send("POST", "/OstraServer/Printer1/preview", kJob);
    ASSERT_TRUE(previewer.m_gate.WaitForWaiters(1));

    EXPECT_EQ("ready", Member(Exchange("POST", "/OstraServer/Printer1", kJob).body, "Result"));
    previewer.m_gate.Open();
    const Reply picture = previewClient.Receive();
    EXPECT_FALSE(previewer.m_gate.TimedOut());
    EXPECT_EQ("HTTP/1.1 200 OK", picture.status);
    EXPECT_NE(std::string::npos, picture.headers.find("Content-Type: image/png"));
    EXPECT_EQ("\x89PNG", picture.rawBody);
    m_server.SetJobPreviewer(nullptr);
}

// Previews have a worker of their own: while it and every place in its queue are taken, a job is still
// answered at once, and one preview more is turned away with a reason rather than queued.
TEST_F(COstraHttpServerTest, BusyPreviewsHoldUpNoJobAndAFullPreviewQueueAnswers503)
{
    CGatedPreviewer previewer;
    m_server.SetJobPreviewer(&previewer);
    constexpr int kTaken = 1 + COstraHttpServer::kMaxWaitingPreviews;
    std::vector<std::unique_ptr<Connection>> previews;
    for (int i = 0; i < kTaken; ++i) {
        previews.push_back(std::make_unique<Connection>(m_port));
        previews.back()->Send("POST", "/OstraServer/Printer1/preview", kJob);
        // The first is being drawn before the others queue.
        if (i == 0) ASSERT_TRUE(previewer.m_gate.WaitForWaiters(1));
    }
    ASSERT_TRUE(m_server.WaitForRequests(kTaken));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("ready", Member(Exchange("POST", "/OstraServer/Printer1", kJob).body, "Result"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    const Reply refused = Exchange("POST", "/OstraServer/Printer1/preview", kJob);
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable", refused.status);
    EXPECT_NE(std::string::npos, refused.headers.find("Retry-After: 1\r\n"));
    EXPECT_EQ("error", Member(refused.body, "Result"));
    EXPECT_NE("", Member(refused.body, "Reason"));

    previewer.m_gate.Open();
    for (const auto& preview : previews) EXPECT_EQ("\x89PNG", preview->Receive().rawBody);
    EXPECT_FALSE(previewer.m_gate.TimedOut());
    m_server.SetJobPreviewer(nullptr);
}

TEST_F(COstraHttpServerTest, OnlyThisComputerIsServedWhenRestricted)
{
    // 127.0.0.2 is a loopback address, but not one of this computer's interface addresses.
    Connection other(m_port, "127.0.0.2");
    EXPECT_FALSE(other.Exchange("GET", "/OstraServer/Printer1").answered);
    EXPECT_EQ("HTTP/1.1 200 OK", Connection(m_port).Exchange("GET", "/OstraServer/Printer1").status);

    m_server.StopServer();
    ASSERT_TRUE(m_server.StartServer(0, false));
    Connection admitted(m_server.GetPort(), "127.0.0.2");
    EXPECT_EQ("HTTP/1.1 200 OK", admitted.Exchange("GET", "/OstraServer/Printer1").status);
}

// Only a request whose Host names this server is served: a page of a site whose name points at this
// computer is refused before its body is read, with the reason and the cross-origin header, so the
// page can read why. HTTP/1.1 must name a Host; HTTP/1.0, which no browser sends, need not.
TEST_F(COstraHttpServerTest, OnlyRequestsNamingThisServerAreServed)
{
    const std::string port = std::to_string(m_port);
    const std::string job =
        std::string("Content-Length: ") + std::to_string(std::string(kJob).size()) + "\r\n\r\n" + kJob;
    struct Row
    {
        const char* name;
        std::string request;
        const char* status;
    };
    const Row rows[] = {
        {"printer list for another site",
         "GET /OstraServer/Tessaro/printers HTTP/1.1\r\nHost: evil.example\r\n\r\n",
         "HTTP/1.1 421 Misdirected Request"},
        {"job for another site",
         "POST /OstraServer/Printer1 HTTP/1.1\r\nHost: evil.example:" + port + "\r\n" + job,
         "HTTP/1.1 421 Misdirected Request"},
        {"lower-case host", "GET /OstraServer/device HTTP/1.1\r\nhost: evil.example\r\n\r\n",
         "HTTP/1.1 421 Misdirected Request"},
        {"waiting to send its body",
         "POST /OstraServer/Printer1 HTTP/1.1\r\nHost: evil.example\r\nExpect: 100-continue\r\n"
         "Content-Length: 20\r\n\r\n",
         "HTTP/1.1 421 Misdirected Request"},
        {"HTTP/1.1 without host", "GET /OstraServer/device HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"localhost", "GET /OstraServer/Tessaro/printers HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
         "HTTP/1.1 200 OK"},
        {"IPv6 loopback", "POST /OstraServer/Printer1 HTTP/1.1\r\nHost: [::1]:" + port + "\r\n" + job,
         "HTTP/1.1 200 OK"},
        {"HTTP/1.0 without host", "GET /OstraServer/device HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK"},
    };
    int nServed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Connection connection(m_port);
        connection.SendRaw(row.request);
        const Reply reply = connection.Receive();
        EXPECT_EQ(row.status, reply.status);
        EXPECT_NE(std::string::npos, reply.headers.find("\r\nAccess-Control-Allow-Origin: *\r\n"));
        if (reply.status.find("200") != std::string::npos) {
            ++nServed;
            continue;
        }
        EXPECT_NE(std::string::npos, reply.headers.find("\r\nContent-Type: application/json\r\n"));
        EXPECT_EQ("error", Member(reply.body, "Result"));
        EXPECT_NE("", Member(reply.body, "Reason"));
    }
    // Only the requests that named this server reached the application.
    ASSERT_TRUE(m_server.WaitForRequests(nServed));
    EXPECT_EQ(nServed, m_server.RequestCount());

    // Shared on the network, the computer's own name is answered too; another site's still is not.
    m_server.StopServer();
    ASSERT_TRUE(m_server.StartServer(0, false));
    const XStringA hostName = GetLocalHostName();
    ASSERT_FALSE(hostName.IsEmpty());
    Connection named(m_server.GetPort());
    named.SendRaw("GET /OstraServer/device HTTP/1.1\r\nHost: " + std::string(hostName.GetBuffer()) +
                  "\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 200 OK", named.Receive().status);
    Connection other(m_server.GetPort());
    other.SendRaw("GET /OstraServer/device HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    EXPECT_EQ("HTTP/1.1 421 Misdirected Request", other.Receive().status);
}

// Only this computer may connect unless the printers are shared: the server listens on 127.0.0.1 and
// ::1, not on the computer's network addresses; shared, it listens on every address.
TEST_F(COstraHttpServerTest, ListensOnLoopbackUnlessShared)
{
    XStringAList addresses = m_server.GetListenAddresses();
    ASSERT_GE(addresses.GetCount(), 1);
    EXPECT_EQ(addresses.GetAt(0), "127.0.0.1");
    const bool bIPv6 = addresses.GetCount() == 2;
    if (bIPv6) {
        EXPECT_EQ(addresses.GetAt(1), "::1");
        Connection overIPv6(m_port, "", "::1");
        ASSERT_TRUE(overIPv6.IsConnected());
        EXPECT_EQ("HTTP/1.1 200 OK", overIPv6.Exchange("GET", "/OstraServer/Printer1").status);
    }
    // A network address of this computer, where it has one, is not listened on.
    const XStringAList networkAddresses = GetLocalIPv4Addresses(COstraHttpServer::kMaxLocalAddresses);
    XStringA network;
    for (int i = 0; i < networkAddresses.GetCount() && network.IsEmpty(); ++i) {
        if (!networkAddresses.GetAt(i).StartsWith("127.")) network = networkAddresses.GetAt(i);
    }
    if (!network.IsEmpty())
        EXPECT_FALSE(Connection(m_port, network.GetBuffer(), network.GetBuffer()).IsConnected());

    m_server.StopServer();
    ASSERT_TRUE(m_server.StartServer(0, false));
    addresses = m_server.GetListenAddresses();
    ASSERT_EQ(addresses.GetCount(), bIPv6 ? 2 : 1);
    EXPECT_EQ(addresses.GetAt(0), "0.0.0.0");
    if (bIPv6) EXPECT_EQ(addresses.GetAt(1), "::");
    if (!network.IsEmpty()) {
        Connection overNetwork(m_server.GetPort(), network.GetBuffer(), network.GetBuffer());
        ASSERT_TRUE(overNetwork.IsConnected());
        EXPECT_EQ("HTTP/1.1 200 OK", overNetwork.Exchange("GET", "/OstraServer/Printer1").status);
    }
}

}  // namespace
