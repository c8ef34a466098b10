#include "XHttpServer.h"

#include "Trace.h"
#include "XHttpSessionData.h"

XHttpServer::XHttpServer()
{
    XHttpResponse::SetServerName("ZEPHRAN-HttpServer/1.0");
}

XHttpServer::~XHttpServer()
{
    Stop();
}

std::unique_ptr<XSessionData> XHttpServer::MakeSessionData(int nHandle)
{
    return std::make_unique<XHttpSessionData>(nHandle);
}

void XHttpServer::ReceiveCompleted(XSession& session, const char* pData, int nLength)
{
    if (session.IsClosed()) return;
    auto* data = static_cast<XHttpSessionData*>(session.GetData());
    if (data == nullptr) return;
    const int nHandle = session.GetHandle();

    const HttpParse outcome = data->Feed(pData, nLength);
    if (outcome == HttpParse::kIncomplete) return;
    if (outcome == HttpParse::kComplete) {
        HttpRequestReceived(nHandle, data->GetRequest());
        return;
    }
    int nContentLength = 0;
    int nReceived = 0;
    data->GetCounts(&nContentLength, &nReceived);
    if (outcome == HttpParse::kTooLarge)
        TRACE_ERROR("XHttpServer::ReceiveCompleted", "Request too large. Content-Length : %d, readBytes : %d",
                    nContentLength, nReceived);
    else
        TRACE_ERROR("XHttpServer::ReceiveCompleted",
                    "Invalid Http Request. Content-Length : %d, readBytes : %d", nContentLength, nReceived);
    Disconnect(nHandle, true);
}

bool XHttpServer::SendResponse(int nHandle, const XHttpResponse& response)
{
    const XStringA text = response.GetText();
    const int nSent = Send(nHandle, text.GetBuffer(), text.GetLength());
    if (nSent >= text.GetLength()) return true;
    TRACE_ERROR("XHttpServer::SendResponse", "handle : %d, Send error %d/%d", nHandle, nSent,
                text.GetLength());
    return false;
}

void XHttpServer::HttpRequestReceived(int nHandle, XHttpRequest&)
{
    // Nobody answers here: the connection is closed, so the client learns it at once.
    Disconnect(nHandle, true);
}
