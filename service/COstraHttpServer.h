// The program's HTTP server: listens on this computer's loopback addresses (on every address when the
// printers are shared on the network), admits or refuses each peer, answers only requests whose Host
// names this server (so that a page of a site pointed at this computer is refused), reads the URL of
// each request and hands it to
// the device manager (print jobs), to the inquiry manager (status inquiries) or to the small HTML pages,
// then sends the answer (an inquiry answers later), after which the connection serves the client's next
// request or closes, as the client asked. It also
// answers browsers' cross-origin preflights, so that a page may post JSON. A print job is built and
// answered on a worker of its job pool, so that a large one holds up no other client; a label preview
// is drawn on a worker of its own, with a short queue, so that previews never hold up a job.
//
// Threads: StartServer, StopServer and the shutdown steps on the owner's thread; Accepted on the listen
// thread; requests on the session manager's thread, one at a time; print jobs on the job pool's workers,
// previews on the preview worker; SendInquiryAnswer on the inquiry thread.
#pragma once

#include "CEventStreams.h"
#include "CHostRule.h"
#include "CJobWorkerPool.h"
#include "CRequestResultStore.h"
#include "IInquiryResponder.h"
#include "XHttpServer.h"
#include "XStringAList.h"

class CDeviceManager;
class CInquiryManager;
class IJobPreviewer;

class COstraHttpServer : public XHttpServer, public IInquiryResponder
{
public:
    // What ExecutPOST and ExecutGet return when an inquiry keeps the connection for a later answer.
    static constexpr int kAnswerLater = 999;
    static constexpr int kMaxLocalAddresses = 10;
    // Previews waiting for the preview worker beyond the one it draws; one more is answered 503.
    static constexpr int kMaxWaitingPreviews = 4;

    // Sets the process-wide answer settings: the server name and the cross-origin header.
    // REQUIRES: the three services outlive the server.
    COstraHttpServer(CDeviceManager& deviceManager, CInquiryManager& inquiryManager,
                     CRequestResultStore& resultStore);
    ~COstraHttpServer() override;

    // The origins whose pages are served (empty: every origin; requests without an Origin always), and
    // what the information answer tells: the kind of home folder ("option", "program", "xdg") and whether
    // file calls are allowed. REQUIRES: called before StartServer, not while the server runs.
    void SetAccessRules(const XStringAList& allowedOrigins);
    void SetServerFacts(const XStringA& homeKind, bool allowFileCalls);

    // Listens on the port. restrictPublic listens on the loopback addresses and admits only this
    // computer's own addresses; without it the server listens on every address and also answers the
    // Host names and addresses of this computer. False, traced, when the port cannot be listened on.
    bool StartServer(int port, bool restrictPublic);
    void StopServer();
    // The first step of a shutdown: no new client is accepted, and the jobs being built get their
    // answers; the connections open stay served.
    void StopAcceptingJobs();

    // Seconds between two status polls of the idle printers while a page listens to the event stream.
    void SetStatusPollSeconds(int seconds) { m_events.SetPollSeconds(seconds); }
    int GetEventStreamCount() const { return m_events.GetStreamCount(); }

    // Who draws the labels of POST .../<printer>/preview; without one that path answers 404.
    // REQUIRES: set before StartServer; previewer outlives the server.
    void SetJobPreviewer(IJobPreviewer* previewer) { m_pPreviewer = previewer; }

    // Sends a 200 answer with the body, after which the connection serves its next request or closes;
    // false when the connection had gone.
    bool SendInquiryAnswer(int handle, const XStringA& body) override;

protected:
    bool Accepted(int handle) override;
    void Disconnected(int handle) override;
    // Refuses a request whose Host names no address of this server (421), and an HTTP/1.1 one without
    // a Host (400), before its body is read.
    bool HttpHeadersReceived(int handle, XHttpRequest& request) override;
    void HttpRequestReceived(int handle, XHttpRequest& request) override;
    // A refusal's body: the short JSON answer "error" with the reason.
    XStringA RefusalBody(int status, const XStringA& reason, XStringA* contentType) const override;

    // The part of the path after the prefix, for each method; the HTTP status, or kAnswerLater.
    int ExecutPOST(XHttpResponse& response, const XStringA& rest, int handle, XHttpRequest& request);
    int ExecutGet(int handle, const XStringA& rest, XHttpResponse& response);
    // DELETE .../<printer>/jobs/<ResponseID>: cancels what of the job has not been sent.
    int ExecutDelete(const XStringA& rest, XHttpResponse& response);
    // The workers that build print jobs, for a server whose requests are handed in without a listener:
    // started, and stopped once every job handed to them is built.
    void StartJobWorkers();
    void FinishJobWorkers();

private:
    int ExecuteInquiry(XHttpResponse& response, const XStringA& name, int handle,
                       const XHttpRequest& request);
    // Hands the drawing of the job's labels to the preview worker; 503 with a reason when its queue is
    // full. fromWebPage: the request carried an "Origin".
    int ExecutePreview(XHttpResponse& response, const XStringA& name, int handle, bool fromWebPage,
                       XHttpRequest& request);
    int RegisterInquiry(int handle, const XStringA& name, int requestId, const XStringA& responseId,
                        int timeout);
    // GET .../<printer>/jobs/<ResponseID>: the job's state and progress, its result left in the store.
    int AnswerJobProgress(const XStringA& name, const XStringA& responseId, XHttpResponse& response) const;
    // The job's progress when the store holds it for that printer; else false.
    bool FindJobProgress(const XStringA& name, const XStringA& responseId,
                         CRequestResultStore::Progress& progress) const;
    // The answer about a job the store does not hold: its expired result, else "not found match device".
    XStringA AnswerWithoutResult(const XStringA& responseId) const;
    // The headers a browser's preflight asks for; the status is set here.
    static void AnswerPreflight(XHttpResponse& response, const XHttpRequest& request);
    bool IsAdmitted(const XStringA& address) const;
    // False when origins are restricted and the request names one that is not listed.
    // Whether the request's Origin (put in *pOrigin when it has one) may be served.
    bool IsOriginAllowed(const XHttpRequest& request, XStringA* pOrigin) const;
    // 403 that the refused page can read: its own origin allowed to read, and why in JSON.
    int AnswerOriginRefused(const XStringA& origin, XHttpResponse& response) const;
    // The JSON answers under the reserved segment "Tessaro": the printer list and the server information.
    int ExecuteJsonAnswer(const XStringA& what, XHttpResponse& response);
    // GET .../Tessaro/events: the connection becomes an event stream (kAnswerLater), or 503 when too
    // many are open.
    int OpenEventStream(int handle, XHttpResponse& response);
    // Pool worker: builds the job, queues it and sends the immediate answer.
    void AnswerJob(int handle, const XStringA& name, bool fromWebPage, XStringA body);
    // Pool worker: the job's labels as image/png, or its failure as JSON.
    void AnswerPreview(int handle, const XStringA& name, bool fromWebPage, int nRow, const XStringA& body);

    CDeviceManager& m_deviceManager;
    CInquiryManager& m_inquiryManager;
    CRequestResultStore& m_resultStore;
    IJobPreviewer* m_pPreviewer = nullptr;

    // Written by StartServer before the listener runs; read on the listen thread after.
    XStringAList m_listLocalAddress;
    bool m_bRestrictPublic = true;
    CHostRule m_hostRule;
    XStringAList m_listAllowedOrigins;
    XStringA m_strHomeKind;
    bool m_bAllowFileCalls = true;

    // Sends on the server's connections and polls the device manager's printers.
    CEventStreams m_events{*this, m_deviceManager};
    // The device manager tells m_events of its printers from StartServer until the first StopServer.
    bool m_bStateSinkSet = false;

    CJobWorkerPool m_jobPool;
    // One worker: a preview may take a core for a while, and the other is left to the jobs.
    CJobWorkerPool m_previewPool{1, kMaxWaitingPreviews};
};
