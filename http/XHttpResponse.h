// One HTTP answer: the status line, the header lines and the body, rendered as the text the server
// sends before it closes the connection (no Content-Length: the close marks the end). A response
// belongs to the thread that builds it; the two process-wide settings are written at start-up, before
// the first connection is accepted, and only read afterwards.
#pragma once

#include "XStringA.h"

class XHttpResponse
{
public:
    // The value of the "Server" header; no such header while it is empty.
    static XStringA s_strServerName;
    // Whether "Access-Control-Allow-Origin: *" is sent.
    static bool s_bAllowOrigin;

    XHttpResponse() = default;
    virtual ~XHttpResponse() = default;

    // Appends the status line and the standard headers (cross-origin, Server, Date). Called once,
    // before any other header; a second call appends a second status line.
    void SetStatus(int nStatus);
    // A 301 with the "Location" header.
    void SetRedirect(const XStringA& url);
    // A 401 asking for basic authentication in the realm.
    void SetAuthenticate(const XStringA& realm);
    // Leaves the cross-origin header out of this answer (a refused origin); before SetStatus.
    void OmitAllowOrigin() { m_bAllowOrigin = false; }
    // Appends one header line; the line end is added.
    void AddHeader(const XStringA& line);
    void AppendBody(const XStringA& text);
    // Appends bytes that need not be text (a picture); such a body is sent without a final line end.
    void AppendBodyBytes(const void* pBytes, int nCount);
    // The header block, a blank line, the body and a final line end.
    XStringA GetText() const;

    int GetStatus() const { return m_nStatus; }
    const XStringA& GetHeader() const { return m_strHeader; }
    const XStringA& GetBody() const { return m_strBody; }

    // The text after "HTTP/1.1 " for a status code: "404 Not Found", or the bare number when unknown.
    static XStringA StatusText(int nStatus);
    // The current time in UTC as "%a, %d %b %Y %H:%M:%S GMT", empty when formatting fails.
    static XStringA CurrentDate();

private:
    bool m_bAllowOrigin = true;
    int m_nStatus = 0;
    XStringA m_strHeader;
    XStringA m_strBody;
    XStringA m_strLineEnd = "\r\n";
    bool m_bBinaryBody = false;
};
