// The application object: chooses the home folder, keeps a second copy from starting, loads the
// configuration, starts the trace log and the service, and shuts everything down in order. In headless
// form it serves until SIGINT or SIGTERM; the start-up messages go to standard error. On a display it runs
// the desktop interface until the user ends the program, and a start-up failure is also shown in a box.
// Main thread only.
#pragma once

#include <memory>

#include "CInstanceLock.h"
#include "COstraServerConfig.h"
#include "CTraceMessageSink.h"
#include "CommandLine.h"
#include "IDeviceControllerFactory.h"
#include "IJobPreviewer.h"
#include "IModelQuery.h"

class OstraServerService;

class CIniReloader;
class COstraDesktop;

class COstraServerApp
{
public:
    // Exit codes.
    static constexpr int kExitOk = 0;
    static constexpr int kExitStartFailed = 1;
    static constexpr int kExitUsage = 2;
    static constexpr int kExitSecondCopy = 18;

    COstraServerApp();
    ~COstraServerApp();
    COstraServerApp(const COstraServerApp&) = delete;
    COstraServerApp& operator=(const COstraServerApp&) = delete;

    // Runs the program for the command line and returns its exit code.
    // REQUIRES: BlockTerminationSignals was called before any thread started.
    int Run(const CommandLine& commandLine);
    // Adds the --allow-site origin to AllowedOrigins of the home folder's tessaro.ini (made when missing),
    // or removes the --deny-site one, says what the setting now holds and returns the exit code.
    int EditSites(const CommandLine& commandLine);

private:
    // Start-up in order; on failure the message is shown and the exit code returned through exitCode.
    bool InitInstance(const CommandLine& commandLine, int& exitCode);
    void ExitInstance();
    bool ChooseHome(const CommandLine& commandLine);
    // Writes the default tessaro.ini when there is no configuration or the file is empty, and says so;
    // false, with the message shown, when it cannot be written.
    bool EnsureConfiguration();
    // Hands the configured COM/LPT device nodes to the device-name map.
    void ApplyDeviceNodes();
    // Opens the journal of accepted jobs in the home folder and says how many jobs of the last run it
    // answered, or why jobs are not journaled.
    void OpenJournal(OstraServerService& service);
    // Queues the jobs the journal held for printing again (ReprintLostJobs=1) and says how many.
    void RequeueLostJobs(OstraServerService& service);
    bool IsPortFree(int port);
    void ShowMessage(const XStringA& text);
    // Any thread: the trace cannot be written; to standard error and, on a desktop, the message window.
    void ReportTraceFailure(const XStringA& text);
    // Applies the configuration's log switch to the trace.
    void ApplyTraceSetting();

    COstraServerConfig m_config;
    CInstanceLock m_instanceLock;
    XStringA m_strHomeKind;  // "option", "program" or "xdg": where ChooseHome found the home folder
    int m_nHeldJobs = 0;     // jobs of the last run the journal holds for printing again
    CTraceMessageSink m_messageSink;
    // The desktop interface; null when headless. Destroyed after the service, whose controllers use its
    // message window.
    std::unique_ptr<COstraDesktop> m_pDesktop;
    XStringA m_strLastMessage;
    std::unique_ptr<IDeviceControllerFactory> m_pControllerFactory;
    std::unique_ptr<IJobPreviewer> m_pJobPreviewer;
    std::unique_ptr<IModelQuery> m_pModelQuery;
    // Applies edits of tessaro.ini while the program runs; stopped before the service goes.
    std::unique_ptr<CIniReloader> m_pIniReloader;
    bool m_bServiceMade = false;
    bool m_bGuiStarted = false;
};
