#include "LabelJobCapture.h"

#include "CLabelPrinterController.h"
#include "CRequestResultStore.h"
#include "IMessageSink.h"
#include "ResultCode.h"

namespace {

// A captured job has no printer whose status errors anyone should see.
class CSilentSink : public IMessageSink
{
public:
    void ShowMessage(const XStringA&, const XStringA&) override {}
};

// The settings a print of the job would obey.
void ObeySettings(CLabelPrinterController& controller, bool allowFileCalls, const CFileFolders& folders,
                  bool printAfterFailedCall)
{
    controller.SetAllowFileCalls(allowFileCalls);
    controller.SetFileFolders(folders);
    controller.SetPrintAfterFailedCall(printAfterFailedCall);
}

}  // namespace

CapturedLabelJob CaptureLabelJob(const CWebPrintData& job, const CZPNDeviceInfo* pModel, bool allowFileCalls,
                                 const CFileFolders& folders, bool printAfterFailedCall, int nRow)
{
    CapturedLabelJob captured;
    CRequestResultStore store;
    CSilentSink sink;
    CLabelPrinterController controller(store, sink);
    ObeySettings(controller, allowFileCalls, folders, printAfterFailedCall);
    controller.CaptureTo(&captured.bytes, pModel);

    // The job loop of printing itself: the same calls, the same result and the same failing call.
    if (nRow >= 0 && job.GetRows().IsSet())
        captured.nResult = controller.ProcessRows(job, nRow, 1, captured.failure);
    else
        captured.nResult = controller.ProcessPrintFunc(job, captured.failure);
    captured.warnings = controller.GetJobWarnings();
    const CZPNQueue& buffer = controller.GetCommandBuffer();
    captured.unsent.assign(reinterpret_cast<const char*>(buffer.GetData()),
                           static_cast<std::size_t>(buffer.GetLength()));
    controller.CaptureTo(nullptr, nullptr);
    return captured;
}

bool CheckLabelRows(const CWebPrintData& job, const CZPNDeviceInfo* pModel, bool allowFileCalls,
                    const CFileFolders& folders, bool printAfterFailedCall, JobFailure& failure)
{
    CRequestResultStore store;
    CSilentSink sink;
    CLabelPrinterController controller(store, sink);
    ObeySettings(controller, allowFileCalls, folders, printAfterFailedCall);
    std::string dropped;
    controller.CaptureTo(&dropped, pModel, false);
    bool bPassed = true;
    for (int nRow = 0; bPassed && nRow < job.GetRows().GetRowCount(); ++nRow) {
        bPassed = controller.ProcessRows(job, nRow, 1, failure) == kResultSuccess;
        dropped.clear();
    }
    controller.CaptureTo(nullptr, nullptr);
    return bPassed;
}
