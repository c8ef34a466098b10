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

}  // namespace

CapturedLabelJob CaptureLabelJob(const CWebPrintData& job, const CZPNDeviceInfo* pModel)
{
    CapturedLabelJob captured;
    CRequestResultStore store;
    CSilentSink sink;
    CLabelPrinterController controller(store, sink);
    controller.CaptureTo(&captured.bytes, pModel);

    // The calls and their result as CDeviceController::ProcessPrintFunc makes them, remembering which
    // call decided the result.
    const XStringA deviceName = job.GetDeviceName();
    const XStringA responseId = job.GetResponseId();
    int result = kResultSuccess;
    for (int i = 0; i < job.GetFunctionCount(); ++i) {
        const ApiFunctionInfo* function = job.GetFunction(i);
        if (function == nullptr) continue;
        int code = kResultSuccess;
        if (job.IsModeSet()) {
            XStringA readText;
            code = controller.CallOldAPI(*function, deviceName, job.GetRequestId(), responseId, readText);
            result = code;
            if (code == kResultSuccess) captured.strFailedCall.Empty();
        } else {
            code = controller.CallNewAPI(*function, deviceName, job.GetRequestId(), responseId);
            if (code != kResultSuccess) result = code;
        }
        if (code != kResultSuccess) captured.strFailedCall.Format("call %d, %@", i, function->strName);
    }
    const CZPNQueue& buffer = controller.GetCommandBuffer();
    captured.unsent.assign(reinterpret_cast<const char*>(buffer.GetData()),
                           static_cast<std::size_t>(buffer.GetLength()));
    controller.CaptureTo(nullptr, nullptr);
    captured.nResult = result;
    return captured;
}
