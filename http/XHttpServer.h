// The HTTP layer over the TCP server: it assembles the bytes of each connection into one request and
// hands it, complete, to HttpRequestReceived on the manage thread; it sends built responses. A
// request that cannot complete, or that exceeds the size caps, is traced and its connection closed at
// once. The application answers inside HttpRequestReceived and closes, or keeps the handle and answers
// later from any thread with SendResponse and Disconnect.
#pragma once

#include "XHttpRequest.h"
#include "XHttpResponse.h"
#include "XServer.h"

class XHttpServer : public XServer
{
public:
    // Sets the process-wide server name of the responses.
    XHttpServer();
    ~XHttpServer() override;

    // Any thread: renders the response and sends it; the part the socket cannot take at once goes out
    // from the manage thread. False, traced, when the connection is gone or failed. Does not close.
    bool SendResponse(int nHandle, const XHttpResponse& response);

protected:
    void ReceiveCompleted(XSession& session, const char* pData, int nLength) override;
    std::unique_ptr<XSessionData> MakeSessionData(int nHandle) override;
    // Manage thread: one complete request; the base answers nothing and closes the connection. The
    // request lives until the session goes.
    virtual void HttpRequestReceived(int nHandle, XHttpRequest& request);
};
