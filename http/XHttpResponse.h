// One HTTP answer: the status line, the header lines and the body, rendered as the text the server
// sends; the body's type and length are told in the headers as well, so the client knows where the
// answer ends on a connection that stays open. A
// response belongs to the thread that builds it; the two process-wide settings are safe from any thread
// (every server sets them when it is made, while the servers already running read them for each answer).
#pragma once

#include <atomic>
#include <mutex>

#include "XStringA.h"

class XHttpResponse
{
public:
    // The value of the "Server" header; no such header while it is empty.
    static void SetServerName(const XStringA& name);
    static XStringA GetServerName();
    // Whether "Access-Control-Allow-Origin: *" is sent.
    static void SetAllowOrigin(bool bAllow) { s_bAllowOrigin = bAllow; }
    static bool GetAllowOrigin() { return s_bAllowOrigin; }

    XHttpResponse() = default;
    virtual ~XHttpResponse() = default;

    // Appends the status line and the standard headers (cross-origin, Server, Date). Called once,
    // before any other header; a second call appends a second status line.
    void SetStatus(int nStatus);
    // Names this one origin in the cross-origin header in place of "*" (a refused page may still read
    // why); before SetStatus.
    void AllowOnlyOrigin(const XStringA& origin) { m_strOnlyOrigin = origin; }
    // The body's media type, sent as "Content-Type" after the other headers; any time before GetText.
    void SetContentType(const XStringA& type) { m_strContentType = type; }
    bool HasContentType() const { return !m_strContentType.IsEmpty(); }
    // Appends one header line; the line end is added.
    void AddHeader(const XStringA& line);
    void AppendBody(const XStringA& text);
    // Appends bytes that need not be text (a picture); such a body is sent without a final line end.
    void AppendBodyBytes(const void* pBytes, int nCount);
    // The header block (with Content-Type when set and the Content-Length of what follows), a blank
    // line, the body and a final line end; a status that has no body (204, 304) ends with the blank line.
    XStringA GetText() const;

    int GetStatus() const { return m_nStatus; }
    const XStringA& GetHeader() const { return m_strHeader; }
    const XStringA& GetBody() const { return m_strBody; }

    // The text after "HTTP/1.1 " for a status code: "404 Not Found", or the bare number when unknown.
    static XStringA StatusText(int nStatus);
    // The current time in UTC as "%a, %d %b %Y %H:%M:%S GMT", empty when formatting fails.
    static XStringA CurrentDate();

private:
    static std::mutex s_mutexServerName;
    static XStringA s_strServerName;
    static std::atomic<bool> s_bAllowOrigin;

    XStringA m_strOnlyOrigin;
    XStringA m_strContentType;
    int m_nStatus = 0;
    XStringA m_strHeader;
    XStringA m_strBody;
    XStringA m_strLineEnd = "\r\n";
    bool m_bBinaryBody = false;
};
