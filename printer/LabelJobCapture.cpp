#include "LabelJobCapture.h"

#include "CLabelPrinterController.h"
#include "CRequestResultStore.h"
#include "IMessageSink.h"

namespace {

// A captured job has no printer whose status errors anyone should see.
class CSilentSink : public IMessageSink
{
public:
    void ShowMessage(const XStringA&, const XStringA&) override {}
};

}  // namespace

CapturedLabelJob CaptureLabelJob(const CWebPrintData& job, const CZPNDeviceInfo* pModel, bool allowFileCalls,
                                 const CFileFolders& folders, bool printAfterFailedCall)
{
    CapturedLabelJob captured;
    CRequestResultStore store;
    CSilentSink sink;
    CLabelPrinterController controller(store, sink);
    controller.SetAllowFileCalls(allowFileCalls);
    controller.SetFileFolders(folders);
    controller.SetPrintAfterFailedCall(printAfterFailedCall);
    controller.CaptureTo(&captured.bytes, pModel);

    // The job loop of printing itself: the same calls, the same result and the same failing call.
    captured.nResult = controller.ProcessPrintFunc(job, captured.failure);
    captured.warnings = controller.GetJobWarnings();
    const CZPNQueue& buffer = controller.GetCommandBuffer();
    captured.unsent.assign(reinterpret_cast<const char*>(buffer.GetData()),
                           static_cast<std::size_t>(buffer.GetLength()));
    controller.CaptureTo(nullptr, nullptr);
    return captured;
}
