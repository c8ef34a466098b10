#include "CDeviceManager.h"

#include "CDeviceController.h"
#include "CDeviceInfo.h"
#include "COstraServerConfig.h"
#include "CRequestResultStore.h"
#include "CResponseIdGenerator.h"
#include "CWebPrintData.h"
#include "IDeviceControllerFactory.h"
#include "JobAnswer.h"
#include "JobFailure.h"
#include "JsonText.h"
#include "ResultCode.h"
#include "Trace.h"

namespace {

constexpr int kHttpOk = 200;
// The job mode whose JSON form this server does not take.
constexpr int kRefusedMode = 3;
// Device types whose controller takes no jobs.
constexpr int kNoDevice = 0;
constexpr int kUnusableDevice = 5;
// A response identifier is drawn from 52^8 values; this many collisions in a row do not happen.
constexpr int kMaxResponseIdDraws = 64;

const char* PortTypeWord(int portType)
{
    switch (portType) {
        case 1:
        case 2:
            return "network";
        case 4:
            return "bluetooth";
        case 16:
            return "usb";
        case 32:
            return "serial";
        case 64:
            return "parallel";
        default:
            return "unknown";
    }
}

bool IsUsableType(int deviceType)
{
    return deviceType != kNoDevice && deviceType != kUnusableDevice;
}

// The text as HTML shows it: the names come from tessaro.ini, which may hold any character.
XStringA HtmlText(const XStringA& text)
{
    XStringA html;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetBuffer()[i];
        if (c == '<') {
            html += "&lt;";
        } else if (c == '>') {
            html += "&gt;";
        } else if (c == '&') {
            html += "&amp;";
        } else if (c == '"') {
            html += "&quot;";
        } else {
            html.Append(&c, 1);
        }
    }
    return html;
}

}  // namespace

CDeviceManager::CDeviceManager(CRequestResultStore& resultStore, const COstraServerConfig* config)
    : m_resultStore(resultStore), m_pConfig(config)
{}

CDeviceManager::~CDeviceManager()
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    for (auto& controller : m_arrControllers) controller.reset();
    m_arrControllers.clear();
}

void CDeviceManager::SetConfig(const COstraServerConfig* config)
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    m_pConfig = config;
}

void CDeviceManager::SetControllerFactory(IDeviceControllerFactory* factory)
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    m_pFactory = factory;
}

bool CDeviceManager::AddDevice(const XStringA& deviceText)
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    std::unique_ptr<CDeviceController> controller = MakeController(deviceText);
    if (!controller) return false;
    TRACE("CDeviceManager::AddDevice", "%@", deviceText);
    controller->SetStateSink(m_pStateSink);
    m_arrControllers.push_back(std::move(controller));
    return true;
}

void CDeviceManager::SetStateSink(IPrinterStateSink* sink)
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    m_pStateSink = sink;
    for (const auto& controller : m_arrControllers) controller->SetStateSink(sink);
}

void CDeviceManager::PollIdlePrinters()
{
    std::vector<std::shared_ptr<CDeviceController>> controllers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_hLock);
        controllers = m_arrControllers;
    }
    // Without the lock: a printer that does not answer holds up no job being queued.
    for (const auto& controller : controllers) controller->PollStatus();
}

bool CDeviceManager::UpdateDevice(const XStringA& deviceText)
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(deviceText);
    if (!info) return false;
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    const auto it = Find(info->m_strLogicalName);
    if (it == m_arrControllers.end()) return false;
    (*it)->SetDeviceInfo(*info);
    return true;
}

bool CDeviceManager::RemoveDevice(const XStringA& name)
{
    std::shared_ptr<CDeviceController> removed;
    {
        std::lock_guard<std::recursive_mutex> lock(m_hLock);
        const auto it = Find(name);
        if (it == m_arrControllers.end()) return false;
        removed = *it;
        m_arrControllers.erase(it);
    }
    // Out of the array no job can reach it. Its queued jobs are answered now, so that their inquiries do
    // not wait for the job in hand; it is destroyed outside the lock so that routing to the other
    // printers does not wait for that job either.
    removed->StopTakingJobs(JobFailure::Cancelled(JobFailure::kPrinterRemoved));
    removed.reset();
    TRACE("CDeviceManager::RemoveDevice", "%@", name);
    return true;
}

bool CDeviceManager::IsExists(const XStringA& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    return Find(name) != m_arrControllers.end();
}

std::shared_ptr<CDeviceController> CDeviceManager::FindByName(const XStringA& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    const auto it = Find(name);
    return it == m_arrControllers.end() ? nullptr : *it;
}

int CDeviceManager::GetDeviceType(const XStringA& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    const auto it = Find(name);
    return it == m_arrControllers.end() ? kNoDevice : (*it)->GetDeviceType();
}

int CDeviceManager::GetDeviceCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    return static_cast<int>(m_arrControllers.size());
}

bool CDeviceManager::TestPrint(const XStringA& deviceText)
{
    std::unique_ptr<CDeviceController> controller;
    {
        std::lock_guard<std::recursive_mutex> lock(m_hLock);
        controller = MakeController(deviceText);
    }
    if (!controller) return false;
    const bool printed = controller->PrintSample();
    TRACE("CDeviceManager::TestPrint", "%@ : %s", deviceText, printed ? "printed" : "failed");
    return printed;
}

void CDeviceManager::ApplySettings()
{
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    for (const auto& controller : m_arrControllers) ApplySettingsTo(*controller);
}

void CDeviceManager::ApplySettingsTo(CDeviceController& controller) const
{
    if (m_pConfig == nullptr) return;
    controller.SetAllowFileCalls(m_pConfig->GetAllowFileCalls());
    controller.SetPrintAfterFailedCall(m_pConfig->GetPrintAfterFailedCall());
    // Finished identifiers are kept only where the duplicate check reads them.
    controller.SetFinishedIdWindow(
        std::chrono::seconds(m_pConfig->GetCheckDupReq() ? m_pConfig->GetDupReqWindow() : 0));
    controller.SetFileFolders(m_pConfig->GetFileCallFolders());
    controller.SetKeepOpenTime(std::chrono::seconds(m_pConfig->GetKeepPrinterOpen()));
}

void CDeviceManager::StopControllers()
{
    std::vector<std::shared_ptr<CDeviceController>> controllers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_hLock);
        controllers = m_arrControllers;
    }
    // Every queue is answered first, so that no printer's queued jobs wait for another printer's job.
    const JobFailure stopped = JobFailure::Cancelled(JobFailure::kServerStopped);
    for (const auto& controller : controllers) controller->StopTakingJobs(stopped);
    // The waits hold no lock: a job in hand may take as long as its own time-outs allow.
    for (const auto& controller : controllers) controller->Join();
}

int CDeviceManager::AddRequest(const XStringA& body, const XStringA& name, bool fromWebPage, XStringA& answer)
{
    // The job is parsed before the lock is taken: parsing a large one takes a while, and the jobs of
    // other clients, built on other threads, need not wait for it.
    std::unique_ptr<CWebPrintData> job = CWebPrintData::Create(name, body);
    if (!job) {
        TRACE_ERROR("CDeviceManager::AddRequest", "Invalid JSON Data\n%@", TraceExcerpt(body));
        answer += MakeResponseBody(kResultInvalidJsonData, 0, CResponseIdGenerator::Shared().Next());
        return kHttpOk;
    }
    const int requestId = job->GetRequestId();
    if (job->IsModeSet() && job->GetMode() == kRefusedMode) {
        TRACE_ERROR("CDeviceManager::AddRequest", "WEBDATAMODE_JSON is not supported in processXebData");
        answer += MakeResponseBody(kResultInvalidJsonData, requestId, job->GetResponseId());
        return kHttpOk;
    }
    if (job->IsMalformed()) {
        TRACE_ERROR("CDeviceManager::AddRequest", "\"functions\" is not an object\n%@", body);
        answer += MakeResponseBody(kResultInvalidJsonData, requestId, job->GetResponseId());
        return kHttpOk;
    }

    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    const auto it = Find(name);
    if (it == m_arrControllers.end() || !IsUsableType((*it)->GetDeviceType())) {
        answer += MakeResponseBody(kResultNotFoundDevice, requestId, job->GetResponseId());
        return kHttpOk;
    }
    CDeviceController& controller = **it;
    XStringA firstResponseId;
    if (IsDuplicateCheckOn() && controller.IsDuplicated(requestId, &firstResponseId)) {
        answer += MakeDuplicatedBody(requestId, job->GetResponseId(), firstResponseId);
        return kHttpOk;
    }

    // The queue is full while the printer works through it: this job is refused rather than held.
    if (!controller.HasRoomFor(*job)) {
        TRACE_ERROR("CDeviceManager::AddRequest", "queue of %@ is full, job of %d bytes refused", name,
                    static_cast<int>(job->GetMemorySize()));
        answer += MakeResponseBody(kResultError, requestId, job->GetResponseId());
        return kHttpOk;
    }

    // An identifier that is still in the store belongs to another job: this one gets a new one, so that
    // no answer about one job is ever taken for the other's.
    XStringA requestIdText;
    requestIdText.Format("%d", requestId);
    int draws = 1;
    while (!m_resultStore.Register(name, requestIdText, job->GetResponseId(), &body)) {
        if (draws++ == kMaxResponseIdDraws) {
            TRACE_ERROR("CDeviceManager::AddRequest", "no free response identifier for %@", name);
            answer += MakeResponseBody(kResultError, requestId, job->GetResponseId());
            return kHttpOk;
        }
        job->RedrawResponseId();
    }
    const XStringA responseId = job->GetResponseId();
    job->SetFromWebPage(fromWebPage);
    controller.AddJob(std::move(job));
    answer += MakeResponseBody(kResultReady, requestId, responseId);
    return kHttpOk;
}

bool CDeviceManager::Requeue(const XStringA& body, const XStringA& name, const XStringA& responseId)
{
    std::unique_ptr<CWebPrintData> job = CWebPrintData::Create(name, body);
    if (!job || job->IsMalformed()) return false;
    job->SetResponseId(responseId);
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    const auto it = Find(name);
    if (it == m_arrControllers.end() || !IsUsableType((*it)->GetDeviceType())) return false;
    XStringA requestIdText;
    requestIdText.Format("%d", job->GetRequestId());
    if (!m_resultStore.Register(name, requestIdText, responseId, &body)) return false;
    (*it)->AddJob(std::move(job));
    TRACE("CDeviceManager::Requeue", "%@ queued again on %@", responseId, name);
    return true;
}

XStringA CDeviceManager::MakeDeviceTable() const
{
    XStringA table(
        "<table border=\"1\">\n  <thead>\n    <tr>\n      <th>LogicalName</th>\n"
        "      <th>Printer Name</th>\n      <th>Port</th>\n    </tr>\n  </thead>\n\n  <tbody>\n");
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    for (const auto& controller : m_arrControllers) {
        table.AppendFormat("    <tr>\n      <td>%@</td>\n      <td>%@</td>\n      <td>%@</td>\n    </tr>\n",
                           HtmlText(controller->GetLogicalName()), HtmlText(controller->GetPhysical()),
                           HtmlText(controller->GetPortName()));
    }
    table += "</tbody>\n</table>\n";
    return table;
}

XStringA CDeviceManager::MakePrinterListJson() const
{
    XStringA json("{\"printers\":[");
    std::lock_guard<std::recursive_mutex> lock(m_hLock);
    bool first = true;
    for (const auto& controller : m_arrControllers) {
        XStringA state;
        XStringA lastStatus;
        controller->GetPrinterState(state, lastStatus);
        if (!first) json += ",";
        first = false;
        json.AppendFormat(
            "{\"name\":%@,\"model\":%@,\"printerType\":%d,\"printerTypeName\":%@,\"portType\":%d,"
            "\"portTypeName\":\"%s\",\"portName\":%@,\"state\":\"%@\",\"lastStatus\":%@,"
            "\"queuedJobs\":%d}",
            JsonQuote(controller->GetLogicalName()), JsonQuote(controller->GetPhysical()),
            controller->GetDeviceType(), JsonQuote(CDeviceInfo::GetTypeName(controller->GetDeviceType())),
            controller->GetPortType(), PortTypeWord(controller->GetPortType()),
            JsonQuote(controller->GetPortName()), state, JsonQuote(lastStatus), controller->GetJobCount());
    }
    json += "]}";
    return json;
}

std::unique_ptr<CDeviceController> CDeviceManager::MakeController(const XStringA& deviceText) const
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(deviceText);
    if (!info || !info->IsLabelPrinter()) return nullptr;
    // The settings sections are no printers; "Tessaro" in a URL names the server's own JSON answers.
    if (!COstraServerConfig::IsPrinterSection(info->m_strLogicalName)) {
        TRACE_ERROR("CDeviceManager::AddDevice", "%@ is a reserved name", info->m_strLogicalName);
        return nullptr;
    }
    if (m_pFactory == nullptr) {
        TRACE_ERROR("CDeviceManager::AddDevice", "no controller factory for %@", deviceText);
        return nullptr;
    }
    std::unique_ptr<CDeviceController> controller = m_pFactory->CreateController(*info);
    if (controller) {
        controller->SetDeviceInfo(*info);
        ApplySettingsTo(*controller);
    }
    return controller;
}

std::vector<std::shared_ptr<CDeviceController>>::const_iterator CDeviceManager::Find(
    const XStringA& name) const
{
    for (auto it = m_arrControllers.begin(); it != m_arrControllers.end(); ++it) {
        if ((*it)->GetLogicalName() == name) return it;
    }
    return m_arrControllers.end();
}

bool CDeviceManager::IsDuplicateCheckOn() const
{
    return m_pConfig != nullptr && m_pConfig->GetCheckDupReq();
}
