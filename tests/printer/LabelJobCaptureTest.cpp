// A job captured instead of printed: its calls run through the controller's job loop as on a printer, the
// bytes the printer would get are kept (status queries answer "no error" and send nothing), and the
// result and the failing call are those printing reports.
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
    return CaptureLabelJob(*job, CZPNDeviceList::GetInstance()->FindDevice("VL-200"), true, CFileFolders());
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
    EXPECT_FALSE(captured.failure.IsSet());
}

TEST(LabelJobCaptureTest, ReportsTheLastFailingCallAsPrintingDoes)
{
    // The model's width bounds setWidth, as on a printer of that model.
    const CapturedLabelJob wide =
        Capture(R"({"id":2,"functions":{"f0":{"setWidth":[449]},"f1":{"setSpeed":[3]}}})");
    EXPECT_EQ(kResultError, wide.nResult);
    EXPECT_STREQ("f0", wide.failure.strCall.GetBuffer());
    EXPECT_STREQ("setWidth", wide.failure.strName.GetBuffer());
    EXPECT_EQ(kResultError, wide.failure.nCode);
    // Lines of a label the job never prints are kept apart: a printer would not get them.
    EXPECT_EQ("", wide.bytes);
    EXPECT_EQ("SS3\r\n", wide.unsent);
    // In the first set too a failure stays the job's result when a later call succeeds.
    const CapturedLabelJob old =
        Capture(R"({"id":3,"mode":1,"functions":{"f0":{"Prints":[1]},"f1":{"Prints":[1,1]}}})");
    EXPECT_EQ(kResultErrorJsonData, old.nResult);
    EXPECT_STREQ("f0", old.failure.strCall.GetBuffer());
    EXPECT_STREQ("Prints", old.failure.strName.GetBuffer());
    EXPECT_STREQ("wrong argument count: 1 given, 2 required", old.failure.strReason.GetBuffer());
    // The label the failed call belonged to is dropped, as printing drops it.
    EXPECT_EQ("", old.bytes);
}

}  // namespace
