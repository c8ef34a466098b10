#include "COstraServerApp.h"

#include <cstdio>

#include "CDosDeviceMap.h"
#include "CFindUsbList.h"
#include "CJobPreviewer.h"
#include "COstraDesktop.h"
#include "ControllerFactory.h"
#include "GuiRuntime.h"
#include "HomeFolder.h"
#include "IniReload.h"
#include "OstraServerService.h"
#include "OstraVersion.h"
#include "ProgramLocation.h"
#include "SiteOrigin.h"
#include "TcpPortOwner.h"
#include "TerminationSignals.h"
#include "TextConversion.h"
#include "Trace.h"
#include "XIniFile.h"

namespace {

constexpr const char* kHomeFolderName = "ostra-server";
constexpr const char* kLockFileName = "ostra-server.lock";
constexpr const char* kTraceBaseName = "OstraServer";
constexpr const char* kTraceFolder = "Log";

}  // namespace

COstraServerApp::COstraServerApp() = default;

COstraServerApp::~COstraServerApp()
{
    ExitInstance();
    m_pDesktop.reset();
}

int COstraServerApp::Run(const CommandLine& commandLine)
{
    int exitCode = kExitOk;
    if (!commandLine.bHeadless && HasDisplay()) m_pDesktop = std::make_unique<COstraDesktop>();
    if (InitInstance(commandLine, exitCode)) {
        if (m_pDesktop) {
            m_pDesktop->Run(m_config, [this] { ApplyTraceSetting(); });
        } else {
            // Without windows the server serves until it is told to stop.
            const int signalNumber = WaitForTerminationSignal();
            TRACE("COstraServerApp::Run", "%s received, stopping", GetSignalName(signalNumber));
            std::fprintf(stderr, "ostra-server: %s received, stopping\n", GetSignalName(signalNumber));
        }
    } else if (m_pDesktop && exitCode != kExitSecondCopy) {
        m_pDesktop->ShowStartupError(m_strLastMessage);
    }
    ExitInstance();
    m_pDesktop.reset();
    return exitCode;
}

int COstraServerApp::EditSites(const CommandLine& commandLine)
{
    const bool bAllow = !commandLine.strAllowSite.IsEmpty();
    XStringA entry;
    XStringA error;
    if (!ParseSiteOrigin(bAllow ? commandLine.strAllowSite : commandLine.strDenySite, entry, error)) {
        ShowMessage(error);
        return kExitUsage;
    }
    if (!ChooseHome(commandLine) || !EnsureConfiguration()) return kExitStartFailed;
    if (!m_config.Load()) {
        ShowMessage("ini file does not exist or invalid");
        return kExitStartFailed;
    }
    XStringAList origins = m_config.GetAllowedOrigins();
    // An entry may also be written with its slashes, as an administrator types it.
    const XStringA withSlashes = entry.Left(entry.Find(":") + 1) + "//" + entry.Mid(entry.Find(":") + 1);
    for (const XStringA& form : {withSlashes, entry}) {
        while (origins.Find(form) >= 0) origins.Remove(form);
    }
    if (bAllow) origins.Add(entry);
    if (!m_config.SetAllowedOrigins(origins)) {
        ShowMessage("cannot write " + m_config.GetFilePath());
        return kExitStartFailed;
    }
    XStringA text;
    for (int i = 0; i < origins.GetCount(); ++i) text.AppendFormat(i == 0 ? "%@" : " %@", origins.GetAt(i));
    std::printf("AllowedOrigins=%s in %s%s\n", text.GetBuffer(), m_config.GetFilePath().GetBuffer(),
                origins.GetCount() == 0 ? " (every origin may use the server)" : "");
    return kExitOk;
}

bool COstraServerApp::InitInstance(const CommandLine& commandLine, int& exitCode)
{
    exitCode = kExitStartFailed;
    if (!ChooseHome(commandLine)) return false;

    // One copy per home folder: the lock goes with the process, however it ends.
    bool heldElsewhere = false;
    XStringA error;
    if (!m_instanceLock.Acquire(GetProgramFolder() + "/" + kLockFileName, heldElsewhere, error)) {
        if (heldElsewhere) {
            exitCode = kExitSecondCopy;
            error.Format("%s is already running with the home folder %@", OSTRA_PRODUCT_NAME,
                         GetProgramFolder());
        }
        ShowMessage(error);
        return false;
    }

    // With the lock held no other copy writes the ini file, so a new file beside it is what a copy
    // killed while writing left behind.
    XIniFile::RemoveLeftNewFiles(GetProgramFolder() + "/" + COstraServerConfig::kIniFileName);
    RestrictCatalogueToLabelPrinters();
    if (!EnsureConfiguration()) return false;
    if (!m_config.Load()) {
        ShowMessage("ini file does not exist or invalid");
        return false;
    }
    const XStringA codePage = m_config.GetCodePage();
    if (!SetSystemCodePage(codePage.GetBuffer())) {
        XStringA message;
        message.Format("unknown CodePage %@ in %@; using %s", codePage, m_config.GetFilePath(),
                       GetSystemCodePage());
        ShowMessage(message);
    }

    // A trace that can no longer be written (a full disk) is said once, where the person at the
    // computer sees it.
    SetTraceFailureHandler([this](const XStringA& text) { ReportTraceFailure(text); });
    ApplyTraceSetting();
    ApplyDeviceNodes();
    CFindUsbList::GetInstance()->AddStartUpFilter();

    const int port = m_config.GetListenPort();
    if (!IsPortFree(port)) return false;

    OstraServerService* service = OstraServerService::GetInstance();
    m_bServiceMade = true;
    IMessageSink& messageSink = m_pDesktop ? m_pDesktop->GetMessageSink() : m_messageSink;
    m_pControllerFactory = MakeControllerFactory(service->GetResultStore(), messageSink);
    service->Attach(m_config, m_pControllerFactory.get());
    m_pModelQuery = MakeModelQuery();
    service->SetModelQuery(m_pModelQuery.get());
    service->SetHomeKind(m_strHomeKind);
    // Label texts are drawn with Qt's fonts, which need the GUI object before any controller renders.
    // The server itself draws off-screen; a desktop interface makes its own application object first.
    if (!StartGuiRuntime(true)) ShowMessage("no font renderer: label texts will not print");
    m_bGuiStarted = true;
    OpenJournal(*service);
    // The printers are in place before the port opens, so that the first client to connect finds them.
    service->InitDevices();
    RequeueLostJobs(*service);
    // POST .../<printer>/preview draws a job's labels instead of printing them.
    m_pJobPreviewer = std::make_unique<CJobPreviewer>(m_config);
    service->GetHttpServer().SetJobPreviewer(m_pJobPreviewer.get());
    if (!service->InitWebServer()) {
        XStringA message;
        message.Format("Cannot start Web server on port %d", port);
        ShowMessage(message);
        return false;
    }
    // Edits of tessaro.ini made while the program runs are applied from here on.
    m_pIniReloader = StartIniReloader(m_config, *service, m_pDesktop.get());

    XStringA ready;
    ready.Format("%s %d.%d.%d listening on port %d with %d printer(s); home folder %@", OSTRA_PRODUCT_NAME,
                 OSTRA_VERSION_MAJOR, OSTRA_VERSION_MINOR, OSTRA_VERSION_PATCH,
                 service->GetHttpServer().GetPort(), service->GetDeviceManager().GetDeviceCount(),
                 GetProgramFolder());
    if (IsTraceEnabled(kMainTraceKey, 1)) ready.AppendFormat("; trace in %@", GetTraceFolder());
    ShowMessage(ready);
    TRACE("COstraServerApp::InitInstance", "%@", ready);
    exitCode = kExitOk;
    return true;
}

void COstraServerApp::ExitInstance()
{
    m_pIniReloader.reset();
    if (m_pDesktop) m_pDesktop->CloseWindows();
    if (m_bServiceMade) {
        OstraServerService* service = OstraServerService::GetInstance();
        // Clients that wait for an answer get it before the web server closes.
        service->StopServing();
        // Destroys the controllers (each finishes the job in hand), the HTTP server, the inquiry
        // manager and the result store, in that order.
        OstraServerService::ReleaseInstance();
        m_bServiceMade = false;
    }
    m_pControllerFactory.reset();
    m_pJobPreviewer.reset();
    m_pModelQuery.reset();
    if (m_bGuiStarted) {
        StopGuiRuntime();
        m_bGuiStarted = false;
    }
    CloseTrace(kMainTraceKey);
    SetTraceFailureHandler(nullptr);
    m_instanceLock.Release();
}

bool COstraServerApp::ChooseHome(const CommandLine& commandLine)
{
    XStringA home = commandLine.strHome;
    m_strHomeKind = "option";
    if (home.IsEmpty()) {
        // A build tree or a portable copy keeps its ini file beside the program.
        m_strHomeKind = "program";
        if (FileExists(COstraServerConfig::kIniFileName, true)) return true;
        m_strHomeKind = "xdg";
        home = GetUserConfigFolder(kHomeFolderName);
        if (home.IsEmpty()) {
            ShowMessage("no home folder: neither XDG_CONFIG_HOME nor HOME is set; use --home DIR");
            return false;
        }
    }
    XStringA error;
    if (!MakeFolder(home, error)) {
        ShowMessage(error);
        return false;
    }
    SetProgramHome(home);
    return true;
}

bool COstraServerApp::EnsureConfiguration()
{
    const XStringA path = GetProgramFolder() + "/" + COstraServerConfig::kIniFileName;
    // An empty file is what a start killed while writing the default used to leave: it holds no
    // settings and no printers, so it counts as missing and gets the default.
    const bool bEmpty = FileExists(path, false) && ReadWholeFile(path, nullptr, 0) == 0;
    if (!bEmpty && (FileExists(path, false) || FileExists(COstraServerConfig::kOldIniFileName, true)))
        return true;
    XStringA error;
    if (!XIniFile::WriteWholeFile(path, COstraServerConfig::MakeDefaultText(), error)) {
        ShowMessage(error);
        return false;
    }
    XStringA message;
    message.Format("%s; wrote a default one to %@ (port %d, local clients only, no printers)",
                   bEmpty ? "the configuration file was empty" : "no configuration found", path,
                   COstraServerConfig::kDefaultListenPort);
    ShowMessage(message);
    return true;
}

bool COstraServerApp::IsPortFree(int port)
{
    XStringA owner;
    if (!FindTcpPortListener(port, &owner)) return true;
    TRACE_ERROR("COstraServerApp::InitInstance", "listen Port InUse");
    XStringA message;
    message.Format(
        "Another application is already using the listening port.\n\nChange the listening port and "
        "restart %s\n\n%s will exit.",
        OSTRA_PRODUCT_NAME, OSTRA_PRODUCT_NAME);
    message.AppendFormat("\n(port %d is held by %@)", port, owner);
    ShowMessage(message);
    return false;
}

void COstraServerApp::ApplyDeviceNodes()
{
    // The COM and LPT names of serial and parallel printers reach their device nodes through the
    // "Devices" section first, then through the default blocks.
    IniSection section;
    section.name = CDosDeviceMap::kSectionName;
    for (const auto& [name, node] : m_config.GetDeviceNodes()) {
        section.keys.push_back(name);
        section.values.push_back(node);
    }
    CDosDeviceMap::GetInstance()->SetEntries(section);
}

void COstraServerApp::OpenJournal(OstraServerService& service)
{
    int answered = 0;
    XStringA error;
    XStringA message;
    if (!service.OpenJournal(GetProgramFolder(), m_config.GetReprintLostJobs(), answered, m_nHeldJobs,
                             error)) {
        message.Format("accepted jobs are not journaled: %@", error);
        ShowMessage(message);
    } else if (answered > 0) {
        message.Format("%d job(s) the last run accepted and did not finish are answered \"error\"", answered);
        ShowMessage(message);
    }
}

void COstraServerApp::RequeueLostJobs(OstraServerService& service)
{
    if (m_nHeldJobs == 0) return;
    XStringA message;
    message.Format("%d job(s) the last run accepted and did not start are queued again",
                   service.RequeueLostJobs());
    ShowMessage(message);
}

void COstraServerApp::ApplyTraceSetting()
{
    // The trace log: on with "DeviceLog", or with a "trace.txt" in the home folder (one level more);
    // when the settings dialog turned "DeviceLog" off, a trace already open stops.
    if (!m_config.GetDeviceLog() && !FileExists("trace.txt", true)) {
        CloseTrace(kMainTraceKey);
        return;
    }
    SetTraceRetention(m_config.GetLogMaxAgeDays(), m_config.GetLogMaxSizeMB());
    OpenTrace(m_config.GetDeviceLog() ? 1 : 0, kMainTraceKey, kTraceBaseName, kTraceFolder, true);
}

void COstraServerApp::ReportTraceFailure(const XStringA& text)
{
    std::fprintf(stderr, "ostra-server: %s\n", text.GetBuffer());
    if (m_pDesktop) m_pDesktop->GetMessageSink().ShowMessage("Trace", text);
}

void COstraServerApp::ShowMessage(const XStringA& text)
{
    m_strLastMessage = text;
    std::fprintf(stderr, "ostra-server: %s\n", text.GetBuffer());
}
