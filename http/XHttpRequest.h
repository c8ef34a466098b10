// One HTTP request read from one connection: method, path, query, host, headers and body. The bytes
// are fed as they arrive and parsing goes on from where the last feed stopped, so a slow client costs
// no more than a fast one and "incomplete, need more bytes" is an outcome of its own; a feed that
// completes the request tells how many of its bytes belonged to it, so the rest can begin the next
// request of the connection. It is a strict parser for what browsers and scripts send to a local
// print server: no chunked bodies, no continuation lines. A malformed request carries the status its refusal
// gets (400, 405 for a method it does not take, 411 for a body without a length). One thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "XStringA.h"

enum class HttpParse {
    kIncomplete,  // everything so far fits a request; more bytes are needed
    kComplete,    // the request is whole; later bytes are not looked at
    kMalformed,   // no more bytes can make these a request (GetRefusalStatus says how to answer)
    kTooLarge,    // the headers or the announced body exceed the size caps
};

class XHttpRequest
{
public:
    // The request line and the headers together, up to and including the blank line.
    static constexpr int kMaxHeaderBytes = 64 * 1024;
    // The largest body a request may announce.
    static constexpr std::int64_t kMaxContentLength = 64 * 1024 * 1024;
    // The methods a request may use, as an "Allow" header lists them for a refused one.
    static constexpr const char* kAllowedMethods = "GET, POST, OPTIONS";

    enum State { kStateRequestLine = 0, kStateHeaders = 1, kStateBody = 2, kStateComplete = 4 };

    XHttpRequest() = default;
    virtual ~XHttpRequest();
    XHttpRequest(const XHttpRequest&) = delete;
    XHttpRequest& operator=(const XHttpRequest&) = delete;

    // Clears every parsed field and the bytes held (not the connection handle) and parses the whole
    // text from its start: true when it holds a complete request.
    bool Parse(const XStringA& text);
    // Adds bytes that arrived and parses on. Once the outcome is complete, malformed or too large it
    // stays so and further bytes are ignored. *pnUsed (when given) gets how many of these bytes the
    // request took: all of them unless this feed completed it.
    HttpParse Append(const char* pData, int nLength, int* pnUsed = nullptr);
    // Forgets everything but the connection handle.
    void Reset();

    HttpParse GetOutcome() const { return m_outcome; }
    int GetState() const { return m_nState; }
    const XStringA& GetMethod() const { return m_strMethod; }
    const XStringA& GetHost() const { return m_strHost; }
    const XStringA& GetURL() const { return m_strURL; }
    const XStringA& GetQuery() const { return m_strQuery; }
    const XStringA& GetVersion() const { return m_strVersion; }
    const XStringA& GetBody() const { return m_strBody; }
    // Hands the body over, leaving it empty, to a layer that handles it on another thread.
    XStringA TakeBody() { return std::move(m_strBody); }
    int GetContentLength() const { return m_nContentLength; }
    bool HasQuery() const { return m_bHasQuery; }
    int GetSession() const { return m_hSession; }
    void SetSession(int hSession) { m_hSession = hSession; }
    // The value of the header with exactly this name, or the empty text.
    XStringA GetHeader(const XStringA& name) const;
    const std::map<XStringA, XStringA>& GetHeaders() const { return m_mapHeader; }
    // Bytes taken in so far (bytes beyond a complete body are not kept).
    std::int64_t GetReceivedBytes() const { return m_nReceived; }
    // The value of the header with this name in any letter case, as HTTP names are compared: false
    // when there is none.
    bool FindHeader(const char* name, XStringA* pValue) const;
    // True once the request line and the headers are read (the body may still be coming).
    bool HasHeaders() const { return m_nState >= kStateBody; }
    // The version of the request line is HTTP/1.1 or later (which must name its host), not HTTP/1.0.
    bool IsHttp11() const { return m_bHttp11; }
    // The client waits for "100 Continue" before it sends the body ("Expect: 100-continue").
    bool ExpectsContinue() const { return m_bExpectContinue; }
    // The client wants the connection closed after the answer: HTTP/1.1 with "Connection: close", or
    // HTTP/1.0 without "Connection: keep-alive".
    bool WantsClose() const { return m_bConnectionClose || (!m_bHttp11 && !m_bConnectionKeepAlive); }
    // HTTP/1.0 that asked to keep the connection ("Connection: keep-alive"); its answer says so.
    bool IsHttp10KeepAlive() const { return !m_bHttp11 && m_bConnectionKeepAlive && !m_bConnectionClose; }
    // The status a malformed request is answered with, and why (for the answer's body); 0 otherwise.
    int GetRefusalStatus() const { return m_nRefusalStatus; }
    const char* GetRefusalReason() const { return m_pszRefusalReason; }

private:
    HttpParse Advance();
    HttpParse ParseRequestLine();
    HttpParse ParseHeaders();
    HttpParse ParseBody();
    bool ParseHeaderLine(std::string_view text);
    // Notes "close" and "keep-alive" among the options of a Connection header.
    void NoteConnectionOptions(std::string_view value);
    // Marks the request malformed with the status and reason of its refusal: kMalformed.
    HttpParse Refuse(int nStatus, const char* pszReason);
    // After the header block: what the headers together allow.
    HttpParse CheckHeaders();
    // Copies what of the bytes the announced body still lacks into it.
    void TakeBodyBytes(const char* pData, int nLength);
    // Wipes and frees the header bytes and a body not yet whole.
    void WipeBuffer();

    int m_nState = kStateRequestLine;
    HttpParse m_outcome = HttpParse::kIncomplete;
    XStringA m_strMethod;
    XStringA m_strHost;
    XStringA m_strURL;
    XStringA m_strQuery;
    XStringA m_strVersion;
    XStringA m_strBody;
    int m_nContentLength = 0;
    std::int64_t m_nAnnouncedLength = 0;  // the header's value before the cap, for the refusal's trace
    bool m_bHasQuery = false;
    bool m_bHttp11 = false;
    bool m_bExpectContinue = false;
    bool m_bConnectionClose = false;
    bool m_bConnectionKeepAlive = false;
    bool m_bHasTransferEncoding = false;
    int m_nHostHeaders = 0;
    int m_nRefusalStatus = 0;
    const char* m_pszRefusalReason = "";
    int m_hSession = 0;
    std::map<XStringA, XStringA> m_mapHeader;

    // The bytes of the request line and headers, and where the search of the current state resumes, so
    // that no byte is looked at twice however the request is cut.
    std::string m_buffer;
    // The body as it arrives, made for the announced length once the headers are read; it becomes
    // m_strBody when whole, without a copy. Only what was received is ever written (and wiped), so a
    // client that announces more than it sends costs no more than it sent.
    std::unique_ptr<char[]> m_pBody;
    int m_nBodyReceived = 0;
    std::size_t m_nScan = 0;
    std::size_t m_nHeaderStart = 0;  // just after the request line
    std::size_t m_nBodyStart = 0;    // just after the blank line
    std::int64_t m_nReceived = 0;
};
