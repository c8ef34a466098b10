#include "COstraHttpServer.h"

#include "CDeviceController.h"
#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "CMemoryReleaser.h"
#include "CRequestResultStore.h"
#include "CZPNJson.h"
#include "IJobPreviewer.h"
#include "JobAnswer.h"
#include "JsonText.h"
#include "LocalAddresses.h"
#include "OstraVersion.h"
#include "ResultCode.h"
#include "Trace.h"

namespace {

constexpr int kOk = 200;
constexpr int kAccepted = 202;
constexpr int kNoContent = 204;
constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kMisdirected = 421;
constexpr int kServerError = 500;
constexpr int kUnavailable = 503;

constexpr const char* kPrefixes[] = {"OstraServer", "OstraBrowser", "tessaro"};
constexpr const char* kProductPage = "<html><h1>%s %s</h1>\n<p>\n\n</html>\n";
constexpr const char* kDeviceListPage = "<html><h1>%s %s</h1>\n<p>\n%@\n</html>\n";
constexpr const char* kVendor = "VELD";
constexpr const char* kProductName = OSTRA_PRODUCT_NAME;
constexpr const char* kJsonType = "application/json";
constexpr const char* kHtmlType = "text/html";
// The segment that names the server's own JSON answers; never a printer's name (it is the settings
// section of the configuration).
constexpr const char* kServerSegment = "Tessaro";
// The longest header value a preflight answer echoes.
constexpr int kMaxEchoedHeader = 1024;
// A job at least this large leaves freed memory behind that is given back to the system.
constexpr int kLargeJobBytes = 1024 * 1024;
// The header in which a preview's picture carries the warnings a print of the job would answer.
constexpr const char* kWarningsHeader = "X-Ostra-Warnings";

bool IsPrefix(const XStringA& segment)
{
    for (const char* prefix : kPrefixes) {
        if (segment == prefix) return true;
    }
    return false;
}

// The segment at index of the path, skipping empty ones; empty when there is none.
XStringA Segment(const XStringAList& segments, int index)
{
    return index < segments.GetCount() ? segments.GetAt(index) : XStringA();
}

// The text after the first non-empty segment of the path and the "/" that follows it.
XStringA TextAfterFirstSegment(const XStringA& path, const XStringA& first)
{
    int at = path.Find(first.GetBuffer());
    if (at < 0) return XStringA();
    at += first.GetLength();
    if (at < path.GetLength() && path.GetBuffer()[at] == '/') ++at;
    return path.Mid(at);
}

// Only plain printable text is sent back in a header; anything else could split the answer.
bool IsSafeHeaderValue(const XStringA& value)
{
    if (value.GetLength() > kMaxEchoedHeader) return false;
    for (int i = 0; i < value.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(value.GetBuffer()[i]);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// {"RequestID":0,"Result":"<word of code>","Reason":"<reason>"}: a refusal that names no job.
XStringA RefusalJson(int code, const XStringA& reason)
{
    XStringA body;
    body.Format("{\"RequestID\":0,\"Result\":\"%s\",\"Reason\":%@}", GetResultWord(code), JsonQuote(reason));
    return body;
}

// 503 with the reason: a busy preview worker is no fault of the job, and the page may ask again shortly.
int AnswerPreviewsBusy(XHttpResponse& response)
{
    response.SetStatus(kUnavailable);
    response.AddHeader("Retry-After: 1");
    response.SetContentType(kJsonType);
    response.AppendBody(
        RefusalJson(kResultError, "the server is drawing other previews; ask again in a moment"));
    return kUnavailable;
}

// The row a preview draws, from the query's "row=k" (0 when the query names none); false when it names
// no row number.
bool ReadPreviewRow(const XStringA& query, int& nRow)
{
    nRow = 0;
    const XStringAList pairs = query.Split("&", true, false);
    for (int i = 0; i < pairs.GetCount(); ++i) {
        const XStringA pair = pairs.GetAt(i);
        if (!pair.StartsWith("row=")) continue;
        const XStringA value = pair.Mid(4);
        // At most 9 digits: any row a job can hold, and no overflow.
        if (value.IsEmpty() || value.GetLength() > 9 || !value.IsNumber() || value.Find("-") >= 0)
            return false;
        nRow = value.ToInt();
    }
    return true;
}

int AnswerBadRow(XHttpResponse& response)
{
    response.AppendBody(
        RefusalJson(kResultError, "the query's row is not a row number (row=0 is the first row)"));
    return kBadRequest;
}

// The path segment under a printer that names its jobs.
constexpr const char* kJobsSegment = "jobs";

const char* JobStateWord(int code)
{
    switch (code) {
        case kResultReady:
            return "queued";
        case kResultProgress:
            return "printing";
        case kResultSuccess:
            return "done";
        case kResultCancelled:
            return "cancelled";
        default:
            return "failed";
    }
}

// {"ResponseID":"..","State":"printing","Printed":12,"Total":1000}; "Total" (the rows) only for a run,
// and a "Reason" when given.
XStringA JobProgressJson(const XStringA& responseId, const CRequestResultStore::Progress& progress,
                         const char* pszReason = nullptr)
{
    XStringA json;
    json.Format("{\"ResponseID\":%@,\"State\":\"%s\",\"Printed\":%d", JsonQuote(responseId),
                JobStateWord(progress.nCode), progress.nPrinted < 0 ? 0 : progress.nPrinted);
    if (progress.nTotal > 0) json.AppendFormat(",\"Total\":%d", progress.nTotal);
    if (pszReason != nullptr) json += ",\"Reason\":" + JsonQuote(pszReason);
    json += "}";
    return json;
}

int AnswerUnknownJob(XHttpResponse& response)
{
    response.AppendBody(
        RefusalJson(kResultNotFoundDevice,
                    "this printer has no job of that ResponseID (or its result was fetched or dropped)"));
    return kNotFound;
}

}  // namespace

COstraHttpServer::COstraHttpServer(CDeviceManager& deviceManager, CInquiryManager& inquiryManager,
                                   CRequestResultStore& resultStore)
    : m_deviceManager(deviceManager), m_inquiryManager(inquiryManager), m_resultStore(resultStore)
{
    XHttpResponse::SetServerName(OSTRA_PRODUCT_NAME "/" OSTRA_VERSION_TEXT);
    XHttpResponse::SetAllowOrigin(true);
}

COstraHttpServer::~COstraHttpServer()
{
    StopServer();
}

bool COstraHttpServer::StartServer(int port, bool restrictPublic)
{
    // The addresses and the rules are in place before the listener admits anyone.
    m_listLocalAddress = GetLocalIPv4Addresses(kMaxLocalAddresses);
    m_listLocalAddress.AddList(GetLocalIPv6Addresses(kMaxLocalAddresses));
    m_bRestrictPublic = restrictPublic;
    m_hostRule = CHostRule();
    if (!restrictPublic) {
        // Shared on the network: other computers name this one by its addresses or its host name (plain,
        // or as multicast DNS gives it).
        m_hostRule.AllowAddresses(m_listLocalAddress);
        const XStringA hostName = GetLocalHostName();
        XStringAList names;
        names.Add(hostName);
        names.Add(hostName + ".local");
        if (!hostName.IsEmpty()) m_hostRule.AllowNames(names);
    }
    StartJobWorkers();
    m_deviceManager.SetStateSink(&m_events);
    m_bStateSinkSet = true;
    m_events.Start();
    if (StartUp(port, restrictPublic ? ListenScope::kLoopback : ListenScope::kAllAddresses) != 0) {
        TRACE_ERROR("COstraHttpServer::StartServer", "fail to StartUp");
        return false;
    }
    const XStringAList addresses = GetListenAddresses();
    XStringA listed;
    for (int i = 0; i < addresses.GetCount(); ++i)
        listed.AppendFormat(i == 0 ? "%@" : ", %@", addresses.GetAt(i));
    TRACE("COstraHttpServer::StartServer", "listening on %@ port %d, at most %d connections", listed,
          GetPort(), GetMaxSession());
    return true;
}

void COstraHttpServer::StopServer()
{
    StopAcceptingJobs();
    // The streams' thread polls no printer once the server stops, and the printers tell it nothing more.
    m_events.Stop();
    if (m_bStateSinkSet) m_deviceManager.SetStateSink(nullptr);
    m_bStateSinkSet = false;
    Stop();
}

void COstraHttpServer::StopAcceptingJobs()
{
    StopListening();
    FinishJobWorkers();
}

void COstraHttpServer::StartJobWorkers()
{
    m_jobPool.Start();
    m_previewPool.Start();
}

void COstraHttpServer::FinishJobWorkers()
{
    m_jobPool.Stop();
    m_previewPool.Stop();
}

bool COstraHttpServer::SendInquiryAnswer(int handle, const XStringA& body)
{
    XHttpResponse response;
    response.SetStatus(kOk);
    response.SetContentType(kJsonType);
    response.AppendBody(body);
    return SendAnswer(handle, response);
}

bool COstraHttpServer::Accepted(int handle)
{
    // "127.0.0.1:5000" or "[::1]:5000".
    const XStringA peer = GetPeerAddress(handle);
    const int colon = peer.ReverseFind(":");
    XStringA address = colon < 0 ? peer : peer.Left(colon);
    if (address.StartsWith("[") && address.EndsWith("]")) address = address.Mid(1, address.GetLength() - 2);
    if (!IsAdmitted(address)) {
        TRACE_ERROR("COstraHttpServer::Accepted", "handle : %d, check address of request address:%@", handle,
                    peer);
        return false;
    }
    TRACE("COstraHttpServer::Accepted", "handle : %d, remote address address:%@", handle, peer);
    return true;
}

void COstraHttpServer::Disconnected(int handle)
{
    // An inquiry whose client has gone waits no longer; the job's result stays for the next one.
    m_inquiryManager.ForgetConnection(handle);
    m_events.Close(handle);
}

bool COstraHttpServer::HttpHeadersReceived(int handle, XHttpRequest& request)
{
    constexpr const char* kOperation = "COstraHttpServer::HttpHeadersReceived";
    XStringA host;
    if (!request.FindHeader("Host", &host)) {
        // HTTP/1.0 needs no Host, and a browser always sends one: no page can reach this way.
        if (!request.IsHttp11()) return true;
        TRACE_ERROR(kOperation, "handle : %d, HTTP/1.1 request without Host", handle);
        SendRefusal(handle, kBadRequest, "an HTTP/1.1 request names its Host");
        return false;
    }
    if (m_hostRule.IsAllowed(host)) return true;
    TRACE_ERROR(kOperation, "handle : %d, refused Host:%@", handle, TraceExcerpt(host));
    SendRefusal(handle, kMisdirected,
                m_bRestrictPublic
                    ? "the Host names no address of this server; it answers localhost, 127.0.0.1 "
                      "and [::1]"
                    : "the Host names no address of this server; it answers localhost, its "
                      "loopback and network addresses and its host name");
    return false;
}

XStringA COstraHttpServer::RefusalBody(int, const XStringA& reason, XStringA* contentType) const
{
    *contentType = "application/json";
    return RefusalJson(kResultError, reason);
}

void COstraHttpServer::HttpRequestReceived(int handle, XHttpRequest& request)
{
    XHttpResponse response;
    const XStringA& path = request.GetURL();
    const XStringAList segments = path.Split("/", true, false);
    const XStringA first = Segment(segments, 0);
    const XStringA& method = request.GetMethod();

    const XStringA rest = IsPrefix(first) ? TextAfterFirstSegment(path, first) : XStringA();
    int status = kServerError;
    XStringA origin;
    // A refused page's preflight passes, so that the browser lets it read the refusal of what follows.
    if (method != "OPTIONS" && !IsOriginAllowed(request, &origin)) {
        TRACE_ERROR("COstraHttpServer::HttpRequestReceived", "handle : %d, origin not allowed: %@", handle,
                    TraceExcerpt(origin));
        status = AnswerOriginRefused(origin, response);
    } else if (!IsPrefix(first)) {
        TRACE_ERROR("COstraHttpServer::HttpRequestReceived", "handle : %d, invalid url:%@", handle, path);
        status = kNotFound;
    } else if (method == "OPTIONS") {
        AnswerPreflight(response, request);
        status = kNoContent;
    } else if (rest.IsEmpty()) {
        // A prefix alone names nothing here.
        TRACE_ERROR("COstraHttpServer::HttpRequestReceived", "handle : %d, invalid url:%@", handle, path);
        status = kNotFound;
    } else if (method == "GET") {
        status = ExecutGet(handle, rest, response);
    } else if (method == "POST") {
        status = ExecutPOST(response, rest, handle, request);
    } else if (method == "DELETE") {
        status = ExecutDelete(rest, response);
    } else {
        TRACE_ERROR("COstraHttpServer::HttpRequestReceived", "handle : %d, not support method : %@", handle,
                    method);
    }
    if (status == kAnswerLater) return;
    // Every answer with a body here is JSON but the HTML pages, which set their type.
    if (response.GetBody().GetLength() > 0 && !response.HasContentType()) response.SetContentType(kJsonType);
    // A preflight's status line is already in place, with its headers after it.
    if (response.GetStatus() == 0) response.SetStatus(status);
    SendAnswer(handle, response);
}

int COstraHttpServer::ExecutPOST(XHttpResponse& response, const XStringA& rest, int handle,
                                 XHttpRequest& request)
{
    const XStringAList segments = rest.Split("/", true, false);
    XStringA name = Segment(segments, 0);
    const XStringA action = Segment(segments, 1);
    if (name.EndsWith(".zpn")) name = name.Left(name.GetLength() - 4);
    if (name.IsEmpty() || !m_deviceManager.IsExists(name)) return kNotFound;

    const int deviceType = m_deviceManager.GetDeviceType(name);
    if (deviceType == 0 || deviceType == 5) {
        response.AppendBody(MakeShortResponse(kResultNotFoundDevice));
        return kOk;
    }
    XStringA origin;
    const bool fromWebPage = request.FindHeader("Origin", &origin);
    if (action.IsEmpty()) {
        // The body moves to the worker; the request stays with its connection until that goes.
        auto work = [this, handle, name, fromWebPage, body = request.TakeBody()]() mutable {
            AnswerJob(handle, name, fromWebPage, std::move(body));
        };
        if (m_jobPool.Submit(std::move(work)) == CJobWorkerPool::Admission::kQueued) return kAnswerLater;
        // The server is stopping: the job is not taken.
        TRACE_ERROR("COstraHttpServer::ExecutPOST", "handle : %d, server stopping, job for %@ refused",
                    handle, name);
        response.AppendBody(MakeShortResponse(kResultError));
        return kOk;
    }
    if (action == "checkStatus" || action == "checkStatus.zpn")
        return ExecuteInquiry(response, name, handle, request);
    if (action == "preview") return ExecutePreview(response, name, handle, fromWebPage, request);
    return kNotFound;
}

int COstraHttpServer::ExecutePreview(XHttpResponse& response, const XStringA& name, int handle,
                                     bool fromWebPage, XHttpRequest& request)
{
    if (m_pPreviewer == nullptr) return kNotFound;
    int nRow = 0;
    if (!ReadPreviewRow(request.GetQuery(), nRow)) return AnswerBadRow(response);
    // Drawing a large job takes long: meanwhile the HTTP thread answers other clients, and the job
    // workers other jobs.
    auto work = [this, handle, name, fromWebPage, nRow, body = request.TakeBody()]() {
        AnswerPreview(handle, name, fromWebPage, nRow, body);
    };
    const CJobWorkerPool::Admission admission = m_previewPool.Submit(std::move(work));
    if (admission == CJobWorkerPool::Admission::kQueued) return kAnswerLater;
    if (admission == CJobWorkerPool::Admission::kFull) {
        TRACE_ERROR("COstraHttpServer::ExecutePreview",
                    "handle : %d, preview queue full, preview for %@ refused", handle, name);
        return AnswerPreviewsBusy(response);
    }
    TRACE_ERROR("COstraHttpServer::ExecutPOST", "handle : %d, server stopping, preview for %@ refused",
                handle, name);
    response.AppendBody(MakeShortResponse(kResultError));
    return kOk;
}

int COstraHttpServer::ExecuteInquiry(XHttpResponse& response, const XStringA& name, int handle,
                                     const XHttpRequest& request)
{
    CZPNJson document;
    if (!document.Parse(request.GetBody().GetBuffer())) {
        TRACE_ERROR("COstraHttpServer::ExecutPOST", "Invalid JSON Data\n%@", TraceExcerpt(request.GetBody()));
        response.AppendBody(MakeShortResponse(kResultInvalidJsonData));
        return kBadRequest;
    }
    int requestId = 0;
    if (!document.GetInt("RequestID", requestId)) {
        response.AppendBody(MakeShortResponse(kResultErrorJsonData));
        return kOk;
    }
    XStringA responseId = document.GetString("ResponseID");
    responseId.Remove("\"");
    if (responseId.IsEmpty()) {
        response.AppendBody(MakeShortResponse(kResultInvalidJsonData));
        return kBadRequest;
    }
    int timeout = CInquiryManager::kDefaultTimeout;
    if (!document.GetInt("Timeout", timeout)) timeout = CInquiryManager::kDefaultTimeout;
    if (!m_resultStore.Exists(responseId)) {
        response.AppendBody(AnswerWithoutResult(responseId));
        return kOk;
    }
    return RegisterInquiry(handle, name, requestId, responseId, timeout);
}

int COstraHttpServer::ExecutGet(int handle, const XStringA& rest, XHttpResponse& response)
{
    TRACE("COstraHttpServer::ExecutGet", "handle:%d, url:%@", handle, rest);
    const XStringAList segments = rest.Split("/", true, false);
    const XStringA name = Segment(segments, 0);
    if (name.IsEmpty()) return kOk;

    XStringA page;
    if (name == "device") {
        page.Format(kDeviceListPage, kVendor, kProductName, m_deviceManager.MakeDeviceTable());
        response.SetContentType(kHtmlType);
        response.AppendBody(page);
        return kOk;
    }
    if (name == kServerSegment && Segment(segments, 1) == "events") return OpenEventStream(handle, response);
    if (name == kServerSegment) return ExecuteJsonAnswer(Segment(segments, 1), response);
    if (!m_deviceManager.IsExists(name)) return kNotFound;
    const XStringA responseId = Segment(segments, 1);
    if (responseId == kJobsSegment && segments.GetCount() == 3)
        return AnswerJobProgress(name, Segment(segments, 2), response);
    if (responseId.IsEmpty()) {
        page.Format(kProductPage, kVendor, kProductName);
        response.SetContentType(kHtmlType);
        response.AppendBody(page);
        return kOk;
    }
    if (!m_resultStore.Exists(responseId)) {
        response.AppendBody(AnswerWithoutResult(responseId));
        return kOk;
    }
    return RegisterInquiry(handle, name, 0, responseId, CInquiryManager::kDefaultTimeout);
}

bool COstraHttpServer::FindJobProgress(const XStringA& name, const XStringA& responseId,
                                       CRequestResultStore::Progress& progress) const
{
    return !responseId.IsEmpty() && m_resultStore.GetProgress(responseId, progress) &&
           progress.strLogicalName == name;
}

int COstraHttpServer::AnswerJobProgress(const XStringA& name, const XStringA& responseId,
                                        XHttpResponse& response) const
{
    CRequestResultStore::Progress progress;
    if (!FindJobProgress(name, responseId, progress)) return AnswerUnknownJob(response);
    response.AppendBody(JobProgressJson(responseId, progress));
    return kOk;
}

int COstraHttpServer::ExecutDelete(const XStringA& rest, XHttpResponse& response)
{
    const XStringAList segments = rest.Split("/", true, false);
    const XStringA name = Segment(segments, 0);
    const XStringA responseId = Segment(segments, 2);
    // DELETE names nothing else here, and was never served.
    if (segments.GetCount() != 3 || Segment(segments, 1) != kJobsSegment) return kServerError;
    if (!m_deviceManager.IsExists(name)) return kNotFound;
    CRequestResultStore::Progress progress;
    const std::shared_ptr<CDeviceController> controller = m_deviceManager.FindByName(name);
    if (!controller || !FindJobProgress(name, responseId, progress)) return AnswerUnknownJob(response);
    const CDeviceController::CancelOutcome outcome = IsFinalResult(progress.nCode)
                                                         ? CDeviceController::CancelOutcome::kNotHere
                                                         : controller->CancelJob(responseId);
    TRACE("COstraHttpServer::ExecutDelete", "job %@ of %@: cancel outcome %d", responseId, name,
          static_cast<int>(outcome));
    // What the job is now: a dropped job is answered already, a stopping one still prints its row.
    FindJobProgress(name, responseId, progress);
    switch (outcome) {
        case CDeviceController::CancelOutcome::kDropped:
            response.AppendBody(JobProgressJson(responseId, progress));
            return kOk;
        case CDeviceController::CancelOutcome::kStopping:
            response.AppendBody(JobProgressJson(responseId, progress, "the run stops before its next row"));
            return kAccepted;
        case CDeviceController::CancelOutcome::kCannotStop:
            response.AppendBody(JobProgressJson(
                responseId, progress, "a job without rows is sent whole; it cannot be stopped part-way"));
            return kConflict;
        case CDeviceController::CancelOutcome::kNotHere:
            break;
    }
    response.AppendBody(
        JobProgressJson(responseId, progress, "the job has ended; nothing is left to cancel"));
    return kConflict;
}

XStringA COstraHttpServer::AnswerWithoutResult(const XStringA& responseId) const
{
    XStringA body;
    if (!m_resultStore.GetExpiredAnswer(responseId, body)) body = MakeShortResponse(kResultNotFoundDevice);
    return body;
}

int COstraHttpServer::RegisterInquiry(int handle, const XStringA& name, int requestId,
                                      const XStringA& responseId, int timeout)
{
    return m_inquiryManager.RegisterInquiry(handle, name, requestId, responseId, timeout) ? kAnswerLater
                                                                                          : kNotFound;
}

void COstraHttpServer::AnswerPreflight(XHttpResponse& response, const XHttpRequest& request)
{
    response.SetStatus(kNoContent);
    response.AddHeader("Access-Control-Allow-Methods: GET, POST, DELETE, OPTIONS");
    XStringA value;
    if (request.FindHeader("Access-Control-Request-Headers", &value) && !value.IsEmpty() &&
        IsSafeHeaderValue(value))
        response.AddHeader("Access-Control-Allow-Headers: " + value);
    if (request.FindHeader("Access-Control-Request-Private-Network", &value))
        response.AddHeader("Access-Control-Allow-Private-Network: true");
}

int COstraHttpServer::ExecuteJsonAnswer(const XStringA& what, XHttpResponse& response)
{
    XStringA json;
    if (what == "printers") {
        json = m_deviceManager.MakePrinterListJson();
    } else if (what == "info") {
        json.Format(
            "{\"product\":\"%s\",\"version\":\"%s\",\"home\":%@,\"listenPort\":%d,"
            "\"prefixes\":[\"OstraServer\",\"OstraBrowser\",\"tessaro\"],\"allowFileCalls\":%s,"
            "\"originsRestricted\":%s}",
            kProductName, OSTRA_VERSION_TEXT, JsonQuote(m_strHomeKind), GetPort(),
            m_bAllowFileCalls ? "true" : "false", m_listAllowedOrigins.GetCount() > 0 ? "true" : "false");
    } else {
        return kNotFound;
    }
    response.SetStatus(kOk);
    response.SetContentType(kJsonType);
    response.AppendBody(json);
    return kOk;
}

int COstraHttpServer::OpenEventStream(int handle, XHttpResponse& response)
{
    XHttpResponse head;
    head.SetStatus(kOk);
    // The answer has no length: it ends when either side closes.
    head.AddHeader("Content-Type: text/event-stream");
    head.AddHeader("Cache-Control: no-cache");
    const XStringA text = head.GetHeader() + "\r\nretry: 3000\n\n";
    if (m_events.Open(handle, text)) return kAnswerLater;
    TRACE_ERROR("COstraHttpServer::OpenEventStream", "handle : %d, %d event streams open, refused", handle,
                CEventStreams::kMaxStreams);
    response.SetStatus(kUnavailable);
    response.AddHeader("Retry-After: 5");
    response.AppendBody(RefusalJson(kResultError, "too many event streams are open; try again later"));
    return kUnavailable;
}

void COstraHttpServer::SetAccessRules(const XStringAList& allowedOrigins)
{
    m_listAllowedOrigins = allowedOrigins;
}

void COstraHttpServer::SetServerFacts(const XStringA& homeKind, bool allowFileCalls)
{
    m_strHomeKind = homeKind;
    m_bAllowFileCalls = allowFileCalls;
}

bool COstraHttpServer::IsOriginAllowed(const XHttpRequest& request, XStringA* pOrigin) const
{
    if (m_listAllowedOrigins.GetCount() == 0) return true;
    XStringA& origin = *pOrigin;
    if (!request.FindHeader("Origin", &origin)) return true;
    // An entry is the whole origin ("https://shop.example"), the same without its slashes
    // ("https:shop.example", as older settings files hold it), or a bare host (and port) that stands for
    // both http and https.
    const int schemeEnd = origin.Find("://");
    if (schemeEnd < 0) return false;
    const XStringA host = origin.Mid(schemeEnd + 3);
    const XStringA withoutSlashes = origin.Left(schemeEnd + 1) + host;
    return m_listAllowedOrigins.Find(origin) >= 0 || m_listAllowedOrigins.Find(withoutSlashes) >= 0 ||
           m_listAllowedOrigins.Find(host) >= 0;
}

int COstraHttpServer::AnswerOriginRefused(const XStringA& origin, XHttpResponse& response) const
{
    // The refused page may read the answer, which tells it no more than a refused job would; any other
    // reader sees no cross-origin header that could be used elsewhere.
    if (IsSafeHeaderValue(origin)) response.AllowOnlyOrigin(origin);
    response.SetContentType(kJsonType);
    response.AppendBody(RefusalJson(
        kResultError,
        "the origin " + origin + " is not allowed to use this server (AllowedOrigins in tessaro.ini)"));
    return kForbidden;
}

void COstraHttpServer::AnswerJob(int handle, const XStringA& name, bool fromWebPage, XStringA body)
{
    XHttpResponse response;
    XStringA answer;
    response.SetStatus(m_deviceManager.AddRequest(body, name, fromWebPage, answer));
    response.SetContentType(kJsonType);
    response.AppendBody(answer);
    SendAnswer(handle, response);
    // What parsing a large body took is free now (the queued job holds its own copy): it goes back to
    // the system rather than staying with the process, once no large job has come for a while.
    const bool bLarge = body.GetLength() >= kLargeJobBytes;
    body = XStringA();
    if (bLarge) CMemoryReleaser::Shared().Request();
}

void COstraHttpServer::AnswerPreview(int handle, const XStringA& name, bool fromWebPage, int nRow,
                                     const XStringA& body)
{
    XHttpResponse response;
    std::vector<unsigned char> png;
    XStringA answer;
    int nStatus = kOk;
    const bool bDrawn = m_pPreviewer->Preview(name, body, fromWebPage, nRow, png, answer, nStatus);
    // The status line comes first, then the picture's type and the picture.
    response.SetStatus(bDrawn ? kOk : nStatus);
    if (bDrawn) {
        response.AddHeader("Content-Type: image/png");
        // The picture is the body, so what printing would warn of goes in a header a page may read.
        if (!answer.IsEmpty()) {
            response.AddHeader(XStringA(kWarningsHeader) + ": " + JsonAsciiOnly(answer));
            response.AddHeader(XStringA("Access-Control-Expose-Headers: ") + kWarningsHeader);
        }
        response.AppendBodyBytes(png.data(), static_cast<int>(png.size()));
    } else {
        response.SetContentType(kJsonType);
        response.AppendBody(answer);
    }
    SendAnswer(handle, response);
    // A large job drawn leaves as much freed memory behind as a large job built.
    if (body.GetLength() >= kLargeJobBytes) CMemoryReleaser::Shared().Request();
}

bool COstraHttpServer::IsAdmitted(const XStringA& address) const
{
    if (!m_bRestrictPublic) return true;
    return address == "127.0.0.1" || address == "::1" || m_listLocalAddress.Find(address) >= 0;
}
