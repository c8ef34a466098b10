// The device manager: owns one device controller per configured printer, routes each print job to the
// controller its URL names, and answers at once whether the job was accepted. Controllers are made by
// the factory the application installs. Safe from any thread: every operation holds m_hLock, except
// the parse of a posted job, which comes before it.
//
// Locks: m_hLock is taken before a controller's queue lock and before the result store's lock.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "XStringA.h"

class CDeviceController;
class COstraServerConfig;
class CRequestResultStore;
class IDeviceControllerFactory;
class IPrinterStateSink;

class CDeviceManager
{
public:
    // REQUIRES: resultStore (and config, when given) outlive the manager. Without a configuration the
    // duplicate-request check is off.
    explicit CDeviceManager(CRequestResultStore& resultStore, const COstraServerConfig* config = nullptr);
    CDeviceManager(const CDeviceManager&) = delete;
    CDeviceManager& operator=(const CDeviceManager&) = delete;
    // Destroys every controller, first to last.
    virtual ~CDeviceManager();

    // The configuration whose "CheckDupReq" turns the duplicate-request check on; null turns it off.
    // REQUIRES: config outlives the manager; set before jobs come.
    void SetConfig(const COstraServerConfig* config);
    // REQUIRES: factory outlives the manager; set before AddDevice and TestPrint.
    void SetControllerFactory(IDeviceControllerFactory* factory);

    // Who is told of the printers' state changes and jobs, for every printer now and added later; null
    // for nobody. REQUIRES: sink outlives the controllers.
    void SetStateSink(IPrinterStateSink* sink);
    // Asks every idle printer for its status, one after the other, on the caller's thread.
    void PollIdlePrinters();

    // Makes and appends a controller for a definition text of a label printer (type 1 or 7); false for a
    // text that does not parse, another type, or no factory.
    bool AddDevice(const XStringA& deviceText);
    // Gives new settings to the first controller of the definition's logical name; its queue stays.
    bool UpdateDevice(const XStringA& deviceText);
    // Removes the first controller of that name and destroys it: its queued jobs are answered "error"
    // (the printer was removed) at once, and its thread ends after the job in hand.
    bool RemoveDevice(const XStringA& name);
    // Gives every controller the settings of the configuration that apply to all printers (whether jobs
    // may read files), as a new controller gets them: after the configuration was loaded again.
    void ApplySettings();
    bool IsExists(const XStringA& name) const;
    // The first controller of that name (exact, case-sensitive), or null. It stays alive while held.
    std::shared_ptr<CDeviceController> FindByName(const XStringA& name) const;
    // The device type of the first controller of that name; 0 when there is none.
    int GetDeviceType(const XStringA& name) const;
    int GetDeviceCount() const;
    // Prints the sample label of a definition that has not been saved, on a controller made for it and
    // destroyed after; false for a text that does not parse or another type. Holds no lock while printing.
    bool TestPrint(const XStringA& deviceText);
    // At shutdown: every controller answers its queued jobs "error" (the server stopped) at once, then
    // this waits until each has finished its job in hand, which ends within that job's own time-outs
    // (the port's write and the printer's confirmation), so that the job is answered its real result.
    void StopControllers();

    // Handles one posted print job for the printer name: refuses it (not JSON, mode 3, "functions" not an
    // object, no usable printer, still queued with the same "id") or registers and queues it. answer receives
    // the JSON answer; returns the HTTP status, always 200. fromWebPage: the request carried an "Origin".
    int AddRequest(const XStringA& body, const XStringA& name, bool fromWebPage, XStringA& answer);
    // Queues again a job that an earlier run accepted and never started, under its response identifier;
    // false when the printer is gone, the body no longer reads as a job or the identifier is in use.
    bool Requeue(const XStringA& body, const XStringA& name, const XStringA& responseId);

    // The HTML table of the device list page: one row per controller, in the order they were added.
    XStringA MakeDeviceTable() const;
    // {"printers":[{"name":...,"model":...,"printerType":1,...,"state":"online","lastStatus":"No Error",
    // "queuedJobs":0}]}, in the order the printers were added.
    XStringA MakePrinterListJson() const;

private:
    // REQUIRES: m_hLock held.
    std::unique_ptr<CDeviceController> MakeController(const XStringA& deviceText) const;
    // REQUIRES: m_hLock held.
    void ApplySettingsTo(CDeviceController& controller) const;
    std::vector<std::shared_ptr<CDeviceController>>::const_iterator Find(const XStringA& name) const;
    bool IsDuplicateCheckOn() const;

    CRequestResultStore& m_resultStore;

    mutable std::recursive_mutex m_hLock;
    const COstraServerConfig* m_pConfig;
    IDeviceControllerFactory* m_pFactory = nullptr;
    IPrinterStateSink* m_pStateSink = nullptr;
    std::vector<std::shared_ptr<CDeviceController>> m_arrControllers;
};
