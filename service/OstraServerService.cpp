#include "OstraServerService.h"

#include "CDeviceController.h"
#include "COstraServerConfig.h"
#include "ResultCode.h"
#include "Trace.h"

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
    if (!m_HttpServer.StartServer(port, restrictPublic)) {
        TRACE_ERROR("OstraServerService::InitWebServer", "Cannot start Web server");
        return false;
    }
    m_bWebServerStarted = true;
    return true;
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
