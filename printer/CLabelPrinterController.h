// The device controller of one label printer: opens and closes its connection for the controller
// thread, prints the built-in sample label, and executes single calls of a job through the first or the
// second API set on its driver object.
//
// Threads. Connect, Disconnect, CallOldAPI and CallNewAPI run on the controller thread; PrintSample runs
// on the caller's (the user interface, or a test print on a controller of its own). The printer is used
// by one of them at a time: from the worker's Connect to its Disconnect the worker owns it, and a sample
// print waits until the worker lets go, while a worker's Connect waits for a running sample print to end.
// A status poll (PollStatus, on the poller's thread) uses the printer as a sample print does, but only
// when nobody uses it. Nothing of one is interleaved with another on the wire.
//
// Locks: m_hJobLock (the base's job lock, held for a whole connect or disconnect) and
// m_mutexPrinterUse are never held together: m_mutexPrinterUse is taken and released before and after.
// A status poll looks at the base's queue (its m_mutexQueue) with m_mutexPrinterUse held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "CDeviceController.h"
#include "CLabelCallHost.h"
#include "CLabelPrinter.h"

class CLabelApiContext;
class CLabelApiSet;

class CLabelPrinterController : public CDeviceController
{
public:
    // Starts the worker; the device type is a label printer until SetDeviceInfo says otherwise.
    // REQUIRES: resultStore and messageSink outlive the controller.
    CLabelPrinterController(CRequestResultStore& resultStore, IMessageSink& messageSink);
    // Stops the worker before the printer goes, then closes the port.
    ~CLabelPrinterController() override;

    // Prints the built-in sample label on the caller's thread; false when the printer could not be
    // connected or did not confirm that it took the label.
    bool PrintSample() override;
    // Opens the printer's connection; true when connected, also when it already was.
    bool Connect() override;
    // Closes the connection, unless a sample print is using it.
    void Disconnect() override;
    // Keeps an open connection for the next run, whose Connect reads the printer's status anew.
    bool KeepConnection() override;
    int CallOldAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                   const XStringA& responseId, XStringA& readText) override;
    int CallNewAPI(const ApiFunctionInfo& function, const XStringA& deviceName, int requestId,
                   const XStringA& responseId) override;
    // "error" when the printer does not confirm that it took what the job sent; the connection is then
    // closed, so that a late answer cannot pass for the answer to a later question.
    int FinishJob(const CWebPrintData& job, int code, JobFailure& failure) override;
    // Connects an idle printer on the poller's thread as a sample print would, and closes it again; a
    // job that comes meanwhile waits for that one status query.
    void PollStatus() override;
    // Why the last failing call or connection failed; controller thread.
    JobFailure TakeFailure() override;
    // A new job's labels: none printed yet, none spoiled.
    void BeginJob() override;
    // Every row of a job with rows runs first on a capturing driver of the configured model, whose bytes
    // are dropped: a row that would fail fails the job before anything prints. A capturing controller
    // checks nothing ahead: its run is the check.
    bool CheckRows(const CWebPrintData& job, JobFailure& failure) override;
    // Asks the printer's status between two rows of a run: its answer confirms the labels sent so far, and
    // a status error (paper empty, cover open) stops the run before the row. A capture asks nothing.
    bool CheckBeforeRow(int nRow, int& nConfirmed, JobFailure& failure) override;
    // printBuffer and Prints: the print line carries the copies.
    bool PrintsCopies(const ApiFunctionInfo& function, bool bOldSet) const override;
    // Texts drawn on this computer lose no character; every other text goes through the code page.
    int CountLostCharacters(const ApiFunctionInfo& function, bool bOldSet) const override;
    // Captures what the calls send instead of writing it to a port (CLabelConnection::CaptureTo). For a
    // controller that runs no queued job: its calls are made by the caller's thread. What is captured
    // goes back to whoever asked (bReturned), so a job from a web page may then read no file; a check
    // that drops what it captured returns nothing.
    void CaptureTo(std::string* pSink, const CZPNDeviceInfo* pModel, bool bReturned = true)
    {
        m_printer.Connection().CaptureTo(pSink, pModel);
        m_bCapturing = pSink != nullptr;
        m_bCaptureReturned = m_bCapturing && bReturned;
    }
    // The lines collected for a label not printed yet.
    const CZPNQueue& GetCommandBuffer() const { return m_printer.GetCommandBuffer(); }

private:
    // The connection itself, under m_hJobLock.
    bool OpenConnection();
    // Keeps why a connection failed, from the connect code: an absent printer or a status error.
    void NoteConnectFailure(int nCode);
    // Runs the call; one that failed before its label ended spoils that label (SpoilsLabel).
    int RunCall(const CLabelApiSet& set, CLabelApiContext& call);
    static bool SpoilsLabel(const JobFailure& failure);
    // What a file call of the job in hand may do; the thread that runs the calls.
    LabelFileAccess GetFileAccess() const;
    void CloseConnection();
    // The lines and graphics of the sample label, sent by its final print.
    void DrawSampleLabel();
    // Waits until no sample print runs, then marks the printer as the worker's.
    void TakePrinterForWorker();
    void ReleasePrinterFromWorker();
    // Waits until neither the worker nor another sample print uses the printer, then takes it.
    void TakePrinterForSample();
    void ReleasePrinterFromSample();
    // Takes the printer as a sample print does when nobody uses it and no job waits; false otherwise.
    bool TryTakePrinterForPoll();

    CLabelPrinter m_printer;
    // What the calls may use of this controller: m_printer, the message sink, WaitForQuit as their pause
    // and GetFileAccess.
    CLabelCallHost m_callHost;
    // Set by CaptureTo on the thread that then runs the calls.
    bool m_bCapturing = false;
    bool m_bCaptureReturned = false;
    // The connection a run left open for the next one; under m_hJobLock.
    bool m_bKeptOpen = false;
    // Written and taken by whoever holds the printer (the worker between Connect and Disconnect).
    JobFailure m_lastFailure;

    // Guards who uses m_printer; m_condPrinterUse is notified whenever either flag clears.
    std::mutex m_mutexPrinterUse;
    std::condition_variable m_condPrinterUse;
    bool m_bWorkerUsesPrinter = false;
    bool m_bSampleUsesPrinter = false;
};
