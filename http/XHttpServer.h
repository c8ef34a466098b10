// The HTTP layer over the TCP server: it assembles the bytes of each connection into requests, one
// after another, and hands each, complete, to HttpRequestReceived on the manage thread; it sends built
// responses. Once a request's headers are read, HttpHeadersReceived may refuse it before its body comes;
// a client that waits for leave to send its body ("Expect: 100-continue") then gets "100 Continue". A
// request that is malformed is answered with its refusal (400, 405 with "Allow", 411, 505) and closed;
// one that cannot complete, or that exceeds the size caps, is traced and its connection closed at once.
// The application answers each request with SendAnswer, inside HttpRequestReceived or later from any
// thread: the connection then stays open for the client's next request (HTTP/1.1 unless the client
// asked "Connection: close", HTTP/1.0 only with "Connection: keep-alive"), or closes once the answer is
// out. A client may send its next requests before the answers: they are answered in order, each after
// the one before.
#pragma once

#include "XHttpRequest.h"
#include "XHttpResponse.h"
#include "XServer.h"

class XHttpSessionData;

class XHttpServer : public XServer
{
public:
    // Sets the process-wide server name of the responses.
    XHttpServer();
    ~XHttpServer() override;

    // Any thread: renders the response and sends it; the part the socket cannot take at once goes out
    // from the manage thread. False, traced, when the connection is gone or failed. Does not close.
    bool SendResponse(int nHandle, const XHttpResponse& response);
    // Any thread: the answer to the connection's complete request, which then reads its next request or
    // closes once the answer is out, as the request asked (the answer's "Connection" header says which);
    // it always closes once listening has stopped or with a keep-alive time of 0. False, traced, when
    // the connection is gone or failed.
    bool SendAnswer(int nHandle, XHttpResponse& response);
    // Any thread: answers a refused request with the status and why (in the body RefusalBody makes;
    // 405 also lists the methods taken) and closes the connection.
    void SendRefusal(int nHandle, int nStatus, const XStringA& reason);

protected:
    void ReceiveCompleted(XSession& session, const char* pData, int nLength) override;
    // Reads the next request from the bytes that came while the last one was answered.
    void ReceiveResumed(XSession& session) override;
    std::unique_ptr<XSessionData> MakeSessionData(int nHandle) override;
    // Manage thread: the request's headers are read, its body may still be coming. False when the
    // application has refused (and answered) it: the rest of it is not read. The base takes every one.
    virtual bool HttpHeadersReceived(int nHandle, XHttpRequest& request);
    // Manage thread: one complete request; the base answers nothing and closes the connection. The
    // request lives until its answer is finished (SendAnswer) or the session goes.
    virtual void HttpRequestReceived(int nHandle, XHttpRequest& request);
    // The body of a refusal with that status and reason, with the header that gives its type (empty for
    // none); the base writes the reason as plain text.
    virtual XStringA RefusalBody(int nStatus, const XStringA& reason, XStringA* pContentType) const;

private:
    // Manage thread: what the last feed of the session's request came to.
    void HandleOutcome(XSession& session, XHttpSessionData& data, HttpParse outcome);
};
