// The running service: the result store, the inquiry manager, the HTTP server and the device manager,
// made together and stopped in an order in which nothing is used after it is gone. The process-wide
// instance is made on first use; the application wires it (configuration, controller factory) before
// it starts the web server. Start-up and shutdown calls belong to the application's thread.
//
// Shutdown order (StopServing): the server stops taking clients and jobs; the controllers answer their
// queued jobs "error" and stop after the job in hand; the open inquiries get their answers, those still
// waiting after a bounded wait "error"; only then does the HTTP server close. Then the inquiry thread
// ends, the controllers finish the job in hand, and the result store goes last.
#pragma once

#include <cstdint>

#include "CDeviceManager.h"
#include "CInquiryManager.h"
#include "CJobJournal.h"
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
    // Opens the journal of accepted jobs in the folder: the jobs a previous run accepted and never
    // finished get their final answer, "error" saying that the server stopped, and every job accepted
    // from now on is journaled. False, with the reason, when the journal cannot be written (jobs are
    // then not journaled). found receives the count of jobs answered so.
    // REQUIRES: called before InitDevices and InitWebServer.
    bool OpenJournal(const XStringA& folder, int& found, XStringA& error);
    // Adds a controller for every configured printer, in file order; printers refused are skipped.
    void InitDevices();
    // Stops the HTTP server; traced.
    void CleanUpWebServer();
    // Stops the service for good, telling every client that waits for an answer before the HTTP server
    // closes (at most about kStopWaitMs); nothing when the web server is not running.
    void StopServing();
    // Removes the printer from the device manager and, when that succeeded, from the configuration.
    bool RemoveDevice(const XStringA& name);
    // Prints the sample label on the configured printer of that name.
    bool PrintSample(const XStringA& name);
    // Prints the sample label with settings that have not been saved.
    bool TestPrint(const XStringA& deviceText);

    // How long a shutdown waits for the jobs in hand to give their inquiries a real answer.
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
    CJobJournal m_Journal;
    CRequestResultStore m_ResultStore;
    CInquiryManager m_InquiryManager;
    COstraHttpServer m_HttpServer;
    CDeviceManager m_DeviceManager;
    bool m_bWebServerStarted = false;
};
