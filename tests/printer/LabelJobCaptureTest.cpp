// A job captured instead of printed: its calls run through the API sets as on a printer, the bytes the
// printer would get are kept (status queries answer "no error" and send nothing), and the result and
// the call that decided it are reported as the controller thread reckons them.
#include <gtest/gtest.h>

#include "AutoCutSetting.h"
#include "CWebPrintData.h"
#include "CZPNDeviceList.h"
#include "LabelJobCapture.h"
#include "ResultCode.h"

namespace {

CapturedLabelJob Capture(const char* pszBody)
{
    const auto job = CWebPrintData::Create("Printer1", pszBody);
    EXPECT_TRUE(job != nullptr);
    return CaptureLabelJob(*job, CZPNDeviceList::GetInstance()->FindDevice("VL-200"));
}

TEST(LabelJobCaptureTest, KeepsThePrintersBytesWithoutAPrinter)
{
    AutoCutSetting::Store(AutoCutSetting());
    const CapturedLabelJob captured = Capture(
        R"({"id":1,"functions":{"f0":{"setWidth":[448]},"f1":{"checkLabelStatus":[]},)"
        R"("f2":{"drawDeviceFont":["Hello",10,20,"3",1,1,0,"TRUE","false",1]},"f3":{"printBuffer":[]}}})");
    EXPECT_EQ(kResultSuccess, captured.nResult);
    EXPECT_EQ("SW448\r\nT10,20,3,1,1,0,0,R,N,L,'Hello'\r\nP1,1\r\n", captured.bytes);
    EXPECT_EQ("", captured.unsent);
    EXPECT_TRUE(captured.strFailedCall.IsEmpty());
}

TEST(LabelJobCaptureTest, NamesTheCallThatDecidedTheResult)
{
    // The model's width bounds setWidth, as on a printer of that model.
    const CapturedLabelJob wide =
        Capture(R"({"id":2,"functions":{"f0":{"setWidth":[449]},"f1":{"setSpeed":[3]}}})");
    EXPECT_EQ(kResultError, wide.nResult);
    EXPECT_STREQ("call 0, setWidth", wide.strFailedCall.GetBuffer());
    // Lines of a label the job never prints are kept apart: a printer would not get them.
    EXPECT_EQ("", wide.bytes);
    EXPECT_EQ("SS3\r\n", wide.unsent);
    // The first set's result is its last call's.
    const CapturedLabelJob old =
        Capture(R"({"id":3,"mode":1,"functions":{"f0":{"Prints":[1]},"f1":{"Prints":[1,1]}}})");
    EXPECT_EQ(kResultSuccess, old.nResult);
    EXPECT_TRUE(old.strFailedCall.IsEmpty());
}

}  // namespace
