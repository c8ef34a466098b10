#include "OstraServerService.h"

#include "CDeviceController.h"
#include "COstraServerConfig.h"
#include "JobAnswer.h"
#include "JobFailure.h"
#include "ResultCode.h"
#include "Trace.h"

namespace {

// The folder of the home folder where the bodies of accepted jobs are kept, with ReprintLostJobs=1.
constexpr const char* kLostJobFolder = "jobs";

// The final answer of a job the journal holds unfinished from a run that ended without finishing it. A
// job the printer never started is cancelled as a clean stop cancels it; one it had started may have
// printed in part or whole, and that is not hidden.
XStringA MakeStoppedAnswer(const CJobJournal::Entry& entry)
{
    JobFailure failure = JobFailure::Cancelled(JobFailure::kServerStopped);
    if (entry.bStarted) {
        failure.strKind = JobFailure::kStopped;
        failure.nPrinted = -1;
        failure.strReason =
            "the server stopped while the job was being printed; it may have printed in part "
            "or whole";
    }
    return MakeResponseBody(kResultError, entry.nRequestId, entry.strResponseId, failure);
}

}  // namespace

OstraServerService::OstraServerService()
    : m_InquiryManager(m_ResultStore),
      m_HttpServer(m_DeviceManager, m_InquiryManager, m_ResultStore),
      m_DeviceManager(m_ResultStore)
{
    m_ResultStore.SetFinalListener([this] { m_InquiryManager.NotifyResultStored(); });
    m_InquiryManager.SetResponder(&m_HttpServer);
}

OstraServerService::~OstraServerService()
{
    if (m_bWebServerStarted) CleanUpWebServer();
    // The inquiry thread answers through the HTTP server and reads the store: it ends before either goes.
    m_HttpServer.StopServer();
    m_InquiryManager.StopWorker();
    // The members then go in reverse order: the controllers first (their queued jobs answered in the
    // store), the store last.
}

void OstraServerService::Attach(COstraServerConfig& config, IDeviceControllerFactory* factory)
{
    m_pConfig = &config;
    m_DeviceManager.SetConfig(&config);
    m_DeviceManager.SetControllerFactory(factory);
}

bool OstraServerService::InitWebServer()
{
    const int port =
        m_pConfig != nullptr ? m_pConfig->GetListenPort() : COstraServerConfig::kDefaultListenPort;
    const bool restrictPublic = m_pConfig == nullptr || m_pConfig->GetRestrictPublic();
    m_HttpServer.SetAccessRules(m_pConfig != nullptr ? m_pConfig->GetAllowedOrigins() : XStringAList());
    m_HttpServer.SetServerFacts(m_strHomeKind, m_pConfig == nullptr || m_pConfig->GetAllowFileCalls());
    m_HttpServer.SetMaxSession(m_pConfig != nullptr ? m_pConfig->GetMaxConnections()
                                                    : XServer::kDefaultMaxSession);
    const int keepAliveSeconds = m_pConfig != nullptr ? m_pConfig->GetKeepAliveSeconds()
                                                      : COstraServerConfig::kDefaultKeepAliveSeconds;
    m_HttpServer.SetKeepAliveTimeout(keepAliveSeconds * 1000LL);
    m_HttpServer.SetStatusPollSeconds(m_pConfig != nullptr ? m_pConfig->GetStatusPollSeconds()
                                                           : COstraServerConfig::kDefaultStatusPollSeconds);
    if (!m_HttpServer.StartServer(port, restrictPublic)) {
        TRACE_ERROR("OstraServerService::InitWebServer", "Cannot start Web server");
        return false;
    }
    m_bWebServerStarted = true;
    return true;
}

bool OstraServerService::OpenJournal(const XStringA& folder, bool reprint, int& answered, int& held,
                                     XStringA& error)
{
    std::vector<CJobJournal::Entry> unfinished;
    answered = 0;
    held = 0;
    if (!m_Journal.Open(folder + "/" + CJobJournal::kFileName, unfinished, error)) {
        TRACE_ERROR("OstraServerService::OpenJournal", "jobs are not journaled: %@", error);
        return false;
    }
    XStringA bodyError;
    if (!m_Journal.UseBodyFolder(folder + "/" + kLostJobFolder, reprint, bodyError))
        TRACE_ERROR("OstraServerService::OpenJournal", "lost jobs cannot be printed again: %@", bodyError);
    // Stored before the store writes to the journal: these jobs are answered, not journaled again. A job
    // the printer had started on may have printed: it is never printed again.
    for (CJobJournal::Entry& entry : unfinished) {
        if (reprint && !entry.bStarted && m_Journal.TakeBody(entry)) {
            m_vecLostJobs.push_back(std::move(entry));
            ++held;
        } else if (AnswerStopped(entry)) {
            ++answered;
        }
    }
    m_Journal.DropOldBodies();
    m_ResultStore.SetJournal(&m_Journal);
    TRACE("OstraServerService::OpenJournal",
          "of the last run's unfinished jobs %d answered error, %d to print", answered, held);
    return true;
}

int OstraServerService::RequeueLostJobs()
{
    int queued = 0;
    for (const CJobJournal::Entry& entry : m_vecLostJobs) {
        if (m_DeviceManager.Requeue(entry.strBody, entry.strPrinter, entry.strResponseId))
            ++queued;
        else
            AnswerStopped(entry);
    }
    m_vecLostJobs.clear();
    return queued;
}

bool OstraServerService::AnswerStopped(const CJobJournal::Entry& entry)
{
    XStringA requestIdText;
    requestIdText.Format("%d", entry.nRequestId);
    if (!m_ResultStore.Register(entry.strPrinter, requestIdText, entry.strResponseId)) return false;
    // Registered with the journal attached (a job that could not be queued again), it ends there too.
    return m_ResultStore.Update(entry.strResponseId, kResultError, MakeStoppedAnswer(entry));
}

void OstraServerService::InitDevices()
{
    if (m_pConfig == nullptr) return;
    const XStringAList names = m_pConfig->GetDeviceNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        const XStringA deviceText = m_pConfig->GetDeviceText(names.GetAt(i));
        if (!m_DeviceManager.AddDevice(deviceText))
            TRACE_ERROR("OstraServerService::InitDevices", "skipped %@", deviceText);
    }
}

void OstraServerService::CleanUpWebServer()
{
    m_HttpServer.StopServer();
    m_bWebServerStarted = false;
    TRACE("OstraServerService::CleanUpWebServer", "success");
}

void OstraServerService::StopServing()
{
    if (!m_bWebServerStarted) return;
    // No new client, and the jobs being built get their immediate answers.
    m_HttpServer.StopAcceptingJobs();
    // Queued jobs are answered "error" now, which ends their inquiries; a job in hand finishes (within its
    // own write and confirmation time-outs) and is answered its real result, not "error" while its label
    // may still print whole.
    m_DeviceManager.StopControllers();
    // Every job has its final result now: what is left is the inquiry thread handing the answers over.
    if (!m_InquiryManager.WaitUntilAnswered(kStopWaitMs)) {
        TRACE("OstraServerService::StopServing", "%d inquiries still waiting are answered error",
              m_InquiryManager.GetInquiryCount());
        m_InquiryManager.AnswerAllNow(kResultError);
    }
    CleanUpWebServer();
}

bool OstraServerService::RemoveDevice(const XStringA& name)
{
    if (!m_DeviceManager.RemoveDevice(name)) return false;
    if (m_pConfig != nullptr) m_pConfig->RemoveDevice(name);
    return true;
}

bool OstraServerService::PrintSample(const XStringA& name)
{
    const std::shared_ptr<CDeviceController> controller = m_DeviceManager.FindByName(name);
    if (!controller || !controller->PrintSample()) {
        TRACE_ERROR("OstraServerService::PrintSample", "Fail %@", name);
        return false;
    }
    return true;
}

bool OstraServerService::TestPrint(const XStringA& deviceText)
{
    if (!m_DeviceManager.TestPrint(deviceText)) {
        TRACE_ERROR("OstraServerService::TestPrint", "Fail %@", deviceText);
        return false;
    }
    return true;
}
