#include "XHttpServer.h"

#include "Trace.h"
#include "XHttpSessionData.h"

namespace {

// What a client that sent "Expect: 100-continue" waits for before it sends the body.
constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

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
    HandleOutcome(session, *data, data->Feed(session, pData, nLength));
}

void XHttpServer::ReceiveResumed(XSession& session)
{
    auto* data = static_cast<XHttpSessionData*>(session.GetData());
    if (data == nullptr) return;
    HandleOutcome(session, *data, data->FeedHeld(session));
}

void XHttpServer::HandleOutcome(XSession& session, XHttpSessionData& data, HttpParse outcome)
{
    const int nHandle = session.GetHandle();
    if (outcome == HttpParse::kIncomplete || outcome == HttpParse::kComplete) {
        if (data.TakeHeadersReady()) {
            XHttpRequest& request = data.GetRequest();
            if (!HttpHeadersReceived(nHandle, request)) {
                data.StopFeeding();
                return;
            }
            // Only a client still to send its body waits for leave to; one that sent it needs none.
            if (outcome == HttpParse::kIncomplete && request.ExpectsContinue())
                Send(nHandle, kContinue, static_cast<int>(sizeof(kContinue) - 1));
        }
        if (outcome == HttpParse::kComplete) HttpRequestReceived(nHandle, data.GetRequest());
        return;
    }
    data.StopFeeding();
    int nContentLength = 0;
    int nReceived = 0;
    data.GetCounts(&nContentLength, &nReceived);
    if (outcome == HttpParse::kTooLarge) {
        TRACE_ERROR("XHttpServer::ReceiveCompleted", "Request too large. Content-Length : %d, readBytes : %d",
                    nContentLength, nReceived);
        // A page told why can say so; headers without end are noise that gets no answer.
        if (nContentLength > XHttpRequest::kMaxContentLength)
            SendRefusal(nHandle, 413, "the body is larger than 64 MiB, the most a request may send");
        else
            Disconnect(nHandle, true);
        return;
    }
    TRACE_ERROR("XHttpServer::ReceiveCompleted", "Invalid Http Request. Content-Length : %d, readBytes : %d",
                nContentLength, nReceived);
    const XHttpRequest& request = data.GetRequest();
    SendRefusal(nHandle, request.GetRefusalStatus() != 0 ? request.GetRefusalStatus() : 400,
                request.GetRefusalReason());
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

bool XHttpServer::SendAnswer(int nHandle, XHttpResponse& response)
{
    const auto session = FindSession(nHandle);
    if (!session) {
        TRACE_ERROR("XHttpServer::SendAnswer", "handle : %d is NULL", nHandle);
        return false;
    }
    auto* data = static_cast<XHttpSessionData*>(session->GetData());
    bool bKeep = false;
    bool bSayKeepAlive = false;
    if (data != nullptr) data->GetAnswerForm(&bKeep, &bSayKeepAlive);
    // A server that stops listening lets its clients go as their answers go out.
    bKeep = bKeep && !IsListeningStopped() && GetKeepAliveTimeout() > 0;
    if (!bKeep)
        response.AddHeader("Connection: close");
    else if (bSayKeepAlive)
        response.AddHeader("Connection: keep-alive");
    const XStringA text = response.GetText();
    const int nSent = session->Send(text.GetBuffer(), text.GetLength());
    if (nSent < text.GetLength()) {
        TRACE_ERROR("XHttpServer::SendAnswer", "handle : %d, Send error %d/%d", nHandle, nSent,
                    text.GetLength());
        session->CloseWhenSent(false);
        return false;
    }
    if (!bKeep)
        session->CloseWhenSent(false);
    else if (data->FinishAnswer(*session))
        session->AskResume();
    else if (data->IsBetweenRequests())
        OfferPlaceWhenFull();
    return true;
}

void XHttpServer::SendRefusal(int nHandle, int nStatus, const XStringA& reason)
{
    XHttpResponse response;
    response.SetStatus(nStatus);
    // The rest of a refused request is not read, so nothing more can be read on the connection.
    response.AddHeader("Connection: close");
    if (nStatus == 405) {
        XStringA allow("Allow: ");
        allow.Append(XHttpRequest::kAllowedMethods);
        response.AddHeader(allow);
    }
    XStringA contentType;
    const XStringA body = RefusalBody(nStatus, reason, &contentType);
    response.SetContentType(contentType);
    response.AppendBody(body);
    SendResponse(nHandle, response);
    // Gracefully: a client still sending learns of the end rather than of a reset.
    Disconnect(nHandle, true);
}

XStringA XHttpServer::RefusalBody(int, const XStringA& reason, XStringA* pContentType) const
{
    *pContentType = "text/plain";
    return reason;
}

bool XHttpServer::HttpHeadersReceived(int, XHttpRequest&)
{
    return true;
}

void XHttpServer::HttpRequestReceived(int nHandle, XHttpRequest&)
{
    // Nobody answers here: the connection is closed, so the client learns it at once.
    Disconnect(nHandle, true);
}
