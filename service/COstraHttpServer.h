// The program's HTTP server: admits or refuses each peer, reads the URL of each request and hands it to
// the device manager (print jobs), to the inquiry manager (status inquiries) or to the small HTML pages,
// then sends the answer and closes the connection, except where an inquiry answers later. It also
// answers browsers' cross-origin preflights, so that a page may post JSON.
//
// Threads: StartServer and StopServer on the owner's thread; Accepted on the listen thread; requests
// on the session manager's thread, one at a time; SendInquiryAnswer on the inquiry thread.
#pragma once

#include "IInquiryResponder.h"
#include "XHttpServer.h"
#include "XStringAList.h"

class CDeviceManager;
class CInquiryManager;
class IJobPreviewer;
class CRequestResultStore;

class COstraHttpServer : public XHttpServer, public IInquiryResponder
{
public:
    // What ExecutPOST and ExecutGet return when an inquiry keeps the connection for a later answer.
    static constexpr int kAnswerLater = 999;
    static constexpr int kMaxLocalAddresses = 10;

    // Sets the process-wide answer settings: the server name and the cross-origin header.
    // REQUIRES: the three services outlive the server.
    COstraHttpServer(CDeviceManager& deviceManager, CInquiryManager& inquiryManager,
                     CRequestResultStore& resultStore);
    ~COstraHttpServer() override;

    // Listens on the port; restrictPublic admits only this computer's own addresses. False, traced,
    // when the port cannot be listened on.
    bool StartServer(int port, bool restrictPublic);
    void StopServer();

    // Who draws the labels of POST .../<printer>/preview; without one that path answers 404.
    // REQUIRES: set before StartServer; previewer outlives the server.
    void SetJobPreviewer(IJobPreviewer* previewer) { m_pPreviewer = previewer; }

    // Sends a 200 answer with the body and closes the connection.
    void SendInquiryAnswer(int handle, const XStringA& body) override;

protected:
    bool Accepted(int handle) override;
    void Disconnected(int handle) override;
    void HttpRequestReceived(int handle, XHttpRequest& request) override;

    // The part of the path after the prefix, for each method; the HTTP status, or kAnswerLater.
    int ExecutPOST(XHttpResponse& response, const XStringA& rest, int handle, const XHttpRequest& request);
    int ExecutGet(int handle, const XStringA& rest, XHttpResponse& response);

private:
    int ExecuteInquiry(XHttpResponse& response, const XStringA& name, int handle,
                       const XHttpRequest& request);
    // The job's labels as image/png, or its failure as JSON.
    int ExecutePreview(XHttpResponse& response, const XStringA& name, const XHttpRequest& request);
    int RegisterInquiry(int handle, const XStringA& name, int requestId, const XStringA& responseId,
                        int timeout);
    // The headers a browser's preflight asks for; the status is set here.
    static void AnswerPreflight(XHttpResponse& response, const XHttpRequest& request);
    bool IsAdmitted(const XStringA& address) const;

    CDeviceManager& m_deviceManager;
    CInquiryManager& m_inquiryManager;
    CRequestResultStore& m_resultStore;
    IJobPreviewer* m_pPreviewer = nullptr;

    // Written by StartServer before the listener runs; read on the listen thread after.
    XStringAList m_listLocalAddress;
    bool m_bRestrictPublic = true;
};
