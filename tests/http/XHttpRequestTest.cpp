#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Trace.h"
#include "TraceCapture.h"
#include "XHttpRequest.h"

namespace {

HttpParse Feed(XHttpRequest& request, const std::string& bytes)
{
    return request.Append(bytes.data(), static_cast<int>(bytes.size()));
}

std::string AsString(const XStringA& text)
{
    return std::string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
}

TEST(XHttpRequestTest, ReadsTheRequestLine)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        const char* method;
        const char* url;
        const char* query;
        bool bHasQuery;
    };
    const Case cases[] = {
        {"plain get", "GET /x HTTP/1.1\r\nHost: a\r\n\r\n", "GET", "/x", "", false},
        {"query after first ?", "POST /p?a=1?b=2 HTTP/1.1\r\nHost: a\r\n\r\n", "POST", "/p", "a=1?b=2", true},
        {"percent-encoded space", "PUT /My%20Printer HTTP/1.1\r\nA: b\r\n\r\n", "PUT", "/My Printer", "",
         false},
        {"percent at the end kept", "DELETE /100% HTTP/1.1\r\nA: b\r\n\r\n", "DELETE", "/100%", "", false},
        {"percent without hex kept", "GET /a%zz HTTP/1.1\r\nA: b\r\n\r\n", "GET", "/a%zz", "", false},
        {"plus kept", "GET /a+b%2B HTTP/1.1\r\nA: b\r\n\r\n", "GET", "/a+b+", "", false},
        {"query not decoded", "GET /q?x=%20 HTTP/1.1\r\nA: b\r\n\r\n", "GET", "/q", "x=%20", true},
        {"preflight", "OPTIONS /OstraServer/P1 HTTP/1.1\r\nOrigin: x\r\n\r\n", "OPTIONS", "/OstraServer/P1",
         "", false},
        {"extra spaces dropped", "GET   /s    HTTP/1.1\r\nA: b\r\n\r\n", "GET", "/s", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XHttpRequest request;
        ASSERT_TRUE(request.Parse(c.bytes));
        EXPECT_EQ(request.GetMethod(), c.method);
        EXPECT_EQ(request.GetURL(), c.url);
        EXPECT_EQ(request.GetQuery(), c.query);
        EXPECT_EQ(request.HasQuery(), c.bHasQuery);
        EXPECT_EQ(request.GetState(), XHttpRequest::kStateComplete);
    }
}

TEST(XHttpRequestTest, ReadsHeadersAndBody)
{
    XHttpRequest request;
    ASSERT_TRUE(
        request.Parse("POST /j HTTP/1.1\r\nHost:  local:18080 \r\ncontent-length: 10\r\nX: 1\r\nX: 2\r\n"
                      "\r\n0123456789tail"));
    EXPECT_EQ(request.GetVersion(), "HTTP/1.1\r\n");
    EXPECT_EQ(request.GetHost(), "local:18080");
    EXPECT_EQ(request.GetContentLength(), 10);
    EXPECT_EQ(request.GetBody(), "0123456789");
    EXPECT_EQ(request.GetHeader("X"), "2");
    EXPECT_EQ(request.GetHeader("Missing"), "");
    XStringA value;
    EXPECT_TRUE(request.FindHeader("CONTENT-LENGTH", &value));
    EXPECT_EQ(value, "10");
    EXPECT_FALSE(request.FindHeader("Missing", &value));
    EXPECT_TRUE(request.IsHttp11());

    // Header names are compared in any letter case: a lower-case "host" is the host.
    XHttpRequest lower;
    ASSERT_TRUE(lower.Parse("GET / HTTP/1.0\r\nhost: other\r\n\r\n"));
    EXPECT_EQ(lower.GetHost(), "other");
    EXPECT_FALSE(lower.IsHttp11());

    // A body with NUL bytes is kept whole.
    const std::string binary("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na\0b", 41);
    XHttpRequest withNul;
    ASSERT_EQ(Feed(withNul, binary), HttpParse::kComplete);
    EXPECT_EQ(AsString(withNul.GetBody()), std::string("a\0b", 3));

    // A request read again after a body cut short starts afresh.
    XHttpRequest reused;
    EXPECT_EQ(Feed(reused, "POST / HTTP/1.1\r\nContent-Length: 8\r\n\r\nabc"), HttpParse::kIncomplete);
    ASSERT_TRUE(reused.Parse("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy"));
    EXPECT_EQ(reused.GetBody(), "xy");
}

TEST(XHttpRequestTest, ContentLengthValues)
{
    struct Case
    {
        const char* value;
        int nExpected;
        HttpParse outcome;
    };
    const Case cases[] = {
        {"4", 4, HttpParse::kComplete},
        {"", 0, HttpParse::kComplete},
        {"abc", 0, HttpParse::kComplete},
        {"-5", 0, HttpParse::kComplete},
        {"4x", 0, HttpParse::kComplete},
        {"67108864", 67108864, HttpParse::kIncomplete},  // exactly the cap: accepted, waits for the body
        {"67108865", 67108865, HttpParse::kTooLarge},
        {"99999999999999999999999", INT32_MAX, HttpParse::kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        XHttpRequest request;
        const std::string bytes =
            std::string("POST / HTTP/1.1\r\nContent-Length: ") + c.value + "\r\n\r\nbody";
        EXPECT_EQ(Feed(request, bytes), c.outcome);
        EXPECT_EQ(request.GetContentLength(), c.nExpected);
    }
}

TEST(XHttpRequestTest, TellsIncompleteFromMalformed)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        HttpParse outcome;
    };
    const Case cases[] = {
        {"nothing yet", "", HttpParse::kIncomplete},
        {"request line unfinished", "GET /x HTT", HttpParse::kIncomplete},
        {"no blank line yet", "GET /x HTTP/1.1\r\nHost: a\r\n", HttpParse::kIncomplete},
        {"body short", "POST /x HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123", HttpParse::kIncomplete},
        // A request line followed straight by the blank line is a request without headers.
        {"no header line", "GET /x HTTP/1.0\r\n\r\n", HttpParse::kComplete},
        {"no header line yet", "GET /x HTTP/1.0\r\n\r", HttpParse::kIncomplete},
        {"lower-case method", "get /x HTTP/1.1\r\n", HttpParse::kMalformed},
        {"HEAD", "HEAD /x HTTP/1.1\r\n", HttpParse::kMalformed},
        {"one word", "GET\r\n", HttpParse::kMalformed},
        {"empty first line", "\r\nGET / HTTP/1.1\r\n", HttpParse::kMalformed},
        {"header without colon", "GET /x HTTP/1.1\r\nHost a\r\n\r\n", HttpParse::kMalformed},
        {"header with empty name", "GET /x HTTP/1.1\r\n: a\r\n\r\n", HttpParse::kMalformed},
        {"header ended by bare LF", "GET /x HTTP/1.1\r\nA: b\nC: d\r\n\r\n", HttpParse::kMalformed},
        {"no header, then another blank", "GET /x HTTP/1.1\r\n\r\n\r\n", HttpParse::kComplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XHttpRequest request;
        EXPECT_EQ(Feed(request, c.bytes), c.outcome);
        EXPECT_EQ(request.Parse(c.bytes), c.outcome == HttpParse::kComplete);
    }
}

// A malformed request carries the status its refusal gets; a client that waits for leave to send its
// body is seen.
TEST(XHttpRequestTest, RefusalsCarryTheirStatus)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        HttpParse outcome;
        int nStatus;
        bool bExpectsContinue;
    };
    const Case cases[] = {
        {"HEAD", "HEAD /x HTTP/1.1\r\n", HttpParse::kMalformed, 405, false},
        {"PATCH", "PATCH /x HTTP/1.1\r\n", HttpParse::kMalformed, 405, false},
        {"no method at all", "\x01\x02 /x HTTP/1.1\r\n", HttpParse::kMalformed, 400, false},
        {"no version", "GET /x\r\n", HttpParse::kMalformed, 400, false},
        {"four words", "GET /x HTTP/1.1 more\r\n", HttpParse::kMalformed, 400, false},
        {"other protocol", "GET /x ABC/1.1\r\n", HttpParse::kMalformed, 400, false},
        {"HTTP/2", "GET /x HTTP/2.0\r\n", HttpParse::kMalformed, 505, false},
        {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", HttpParse::kMalformed,
         411, false},
        {"length and chunked",
         "POST /x HTTP/1.1\r\nContent-Length: 2\r\ntransfer-encoding: chunked\r\n\r\n{}",
         HttpParse::kMalformed, 411, false},
        {"two hosts", "GET /x HTTP/1.1\r\nHost: a\r\nHOST: b\r\n\r\n", HttpParse::kMalformed, 400, false},
        {"bad header", "GET /x HTTP/1.1\r\nno colon\r\n\r\n", HttpParse::kMalformed, 400, false},
        {"expect continue", "POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
         HttpParse::kIncomplete, 0, true},
        {"other expectation", "POST /x HTTP/1.1\r\nExpect: later\r\nContent-Length: 2\r\n\r\n",
         HttpParse::kIncomplete, 0, false},
        {"HTTP/1.0", "GET /x HTTP/1.0\r\nA: b\r\n\r\n", HttpParse::kComplete, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XHttpRequest request;
        EXPECT_EQ(Feed(request, c.bytes), c.outcome);
        EXPECT_EQ(request.GetRefusalStatus(), c.nStatus);
        EXPECT_EQ(request.ExpectsContinue(), c.bExpectsContinue);
    }
}

TEST(XHttpRequestTest, TracesAnInvalidMethodWithTheHandle)
{
    TraceCapture trace(kMainTraceKey);
    XHttpRequest request;
    request.SetSession(17);
    EXPECT_FALSE(request.Parse("BREW /pot HTTP/1.1\r\nA: b\r\n\r\n"));
    EXPECT_EQ(trace.Count("handle : 17, Invalid METHOD:BREW"), 1);
    // Parsing again keeps the handle the server set.
    EXPECT_TRUE(request.Parse("GET / HTTP/1.1\r\nA: b\r\n\r\n"));
    EXPECT_EQ(request.GetSession(), 17);
}

TEST(XHttpRequestTest, RefusesOversizedHeaders)
{
    const std::string filler(XHttpRequest::kMaxHeaderBytes, 'a');
    struct Case
    {
        const char* name;
        std::string bytes;
        HttpParse outcome;
    };
    const Case cases[] = {
        {"request line without end", "GET /" + filler, HttpParse::kTooLarge},
        {"headers without end", "GET / HTTP/1.1\r\nA: " + filler, HttpParse::kTooLarge},
        {"headers ending past the cap", "GET / HTTP/1.1\r\nA: " + filler + "\r\n\r\n", HttpParse::kTooLarge},
        {"headers just under the cap",
         "GET / HTTP/1.1\r\nA: " + filler.substr(0, XHttpRequest::kMaxHeaderBytes - 23) + "\r\n\r\n",
         HttpParse::kComplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XHttpRequest request;
        EXPECT_EQ(Feed(request, c.bytes), c.outcome);
    }
}

// The same bytes give the same request however they are cut, and a complete request ignores what
// follows it.
TEST(XHttpRequestTest, OutcomeDoesNotDependOnHowBytesArrive)
{
    const std::string body(5000, 'j');
    const std::string bytes = "POST /OstraServer/P1?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5000\r\n\r\n" +
                              body + "NEXT REQUEST";
    std::mt19937 random(12);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        XHttpRequest request;
        HttpParse outcome = HttpParse::kIncomplete;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t size =
                std::min<std::size_t>(bytes.size() - at, 1 + random() % (round < 25 ? 4 : 900));
            outcome = request.Append(bytes.data() + at, static_cast<int>(size));
            at += size;
        }
        ASSERT_EQ(outcome, HttpParse::kComplete);
        EXPECT_EQ(AsString(request.GetBody()), body);
        EXPECT_EQ(request.GetQuery(), "x=1");
        EXPECT_EQ(request.GetHost(), "h");
    }
}

}  // namespace
