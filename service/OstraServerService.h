// The running service: the result store, the inquiry manager, the HTTP server and the device manager,
// made together and stopped in an order in which nothing is used after it is gone. The process-wide
// instance is made on first use; the application wires it (configuration, controller factory) before
// it starts the web server. Start-up and shutdown calls belong to the application's thread.
//
// Shutdown order (StopServing): the server stops taking clients and jobs; the controllers answer their
// queued jobs "error" (the server stopped) and finish the job in hand, which gets its real result; the
// open inquiries get their answers, those still waiting after a bounded wait "error"; only then does the
// HTTP server close. Then the inquiry thread ends, the controllers go, and the result store goes last.
#pragma once

#include <cstdint>

#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "COstraHttpServer.h"
#include "CRequestResultStore.h"
#include "XSingleton.h"

class COstraServerConfig;
class IDeviceControllerFactory;
class IModelQuery;

class OstraServerService : public XSingleton<OstraServerService>
{
    friend class XSingleton<OstraServerService>;

public:
    // REQUIRES: config and factory outlive the service; called before InitWebServer and InitDevices.
    void Attach(COstraServerConfig& config, IDeviceControllerFactory* factory);

    // How the printer setting operations ask a printer for its model name; null asks nothing.
    // REQUIRES: query outlives the service.
    void SetModelQuery(IModelQuery* query) { m_pModelQuery = query; }
    IModelQuery* GetModelQuery() const { return m_pModelQuery; }
    // The configuration Attach gave, or null.
    COstraServerConfig* GetConfig() const { return m_pConfig; }

    // Starts the HTTP server with the configured "ListenPort" and "RestrictPublic"; false, traced, when
    // it cannot listen.
    bool InitWebServer();
    // What the server's information answer calls the home folder: "option", "program" or "xdg".
    void SetHomeKind(const XStringA& homeKind) { m_strHomeKind = homeKind; }
    // Adds a controller for every configured printer, in file order; printers refused are skipped.
    void InitDevices();
    // Stops the HTTP server; traced.
    void CleanUpWebServer();
    // Stops the service for good, telling every client that waits for an answer before the HTTP server
    // closes: it waits for the jobs in hand to end (each within its own write and confirmation
    // time-outs), then at most about kStopWaitMs for the answers to go out. Nothing when the web server is
    // not running.
    void StopServing();
    // Removes the printer from the device manager and, when that succeeded, from the configuration.
    bool RemoveDevice(const XStringA& name);
    // Prints the sample label on the configured printer of that name.
    bool PrintSample(const XStringA& name);
    // Prints the sample label with settings that have not been saved.
    bool TestPrint(const XStringA& deviceText);

    // How long a shutdown waits, once every job has its result, for the inquiries to be answered.
    static constexpr std::int64_t kStopWaitMs = 2000;

    bool IsWebServerStarted() const { return m_bWebServerStarted; }
    CDeviceManager& GetDeviceManager() { return m_DeviceManager; }
    CRequestResultStore& GetResultStore() { return m_ResultStore; }
    COstraHttpServer& GetHttpServer() { return m_HttpServer; }

private:
    OstraServerService();
    ~OstraServerService() override;

    COstraServerConfig* m_pConfig = nullptr;
    IModelQuery* m_pModelQuery = nullptr;
    XStringA m_strHomeKind;
    // Declared in the order that lets each member be destroyed after everything that uses it.
    CRequestResultStore m_ResultStore;
    CInquiryManager m_InquiryManager;
    COstraHttpServer m_HttpServer;
    CDeviceManager m_DeviceManager;
    bool m_bWebServerStarted = false;
};
