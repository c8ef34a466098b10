// A job captured instead of printed: its calls run through the controller's job loop as on a printer, the
// bytes the printer would get are kept (status queries answer "no error" and send nothing), and the
// result and the failing call are those printing reports.
#include <gtest/gtest.h>

#include "AutoCutSetting.h"
#include "CWebPrintData.h"
#include "CZPNDeviceList.h"
#include "LabelJobCapture.h"
#include "ResultCode.h"
#include "TextConversion.h"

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

// The job with every "TEXT" replaced by the text.
std::string WithText(std::string strJob, const std::string& strText)
{
    for (std::size_t at = strJob.find("TEXT"); at != std::string::npos; at = strJob.find("TEXT", at))
        strJob.replace(at, 4, strText);
    return strJob;
}

TEST(LabelJobCaptureTest, TrueTypeTextsOfBothSetsAreDrawnInUnicode)
{
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    const char* jobs[] = {
        R"({"id":1,"functions":{"f0":{"drawTrueTypeFont":["TEXT",10,10,"DejaVu Sans",20,0,false,false,false,false]}}})",
        R"({"id":1,"mode":1,"functions":{"f0":{"PrintTrueFont":[10,10,"DejaVu Sans",20,0,0,0,0,"TEXT",0]}}})",
        R"({"id":1,"mode":1,"functions":{"f0":{"PrintTrueFontLib":[10,10,"DejaVu Sans",20,0,0,0,0,"TEXT",0]}}})",
    };
    for (const char* pszJob : jobs) {
        SCOPED_TRACE(pszJob);
        const CapturedLabelJob unicode = Capture(WithText(pszJob, "Grüße, Łódź").c_str());
        const CapturedLabelJob questioned = Capture(WithText(pszJob, "Grüße, ?ód?").c_str());
        EXPECT_EQ(kResultSuccess, unicode.nResult);
        EXPECT_FALSE(unicode.unsent.empty());
        EXPECT_NE(questioned.unsent, unicode.unsent);
        EXPECT_TRUE(unicode.warnings.empty());
    }
}

TEST(LabelJobCaptureTest, TextsSentThroughTheCodePageWarnOfLostCharacters)
{
    ASSERT_TRUE(SetSystemCodePage("CP1252"));
    const char* kDeviceText =
        R"({"id":1,"functions":{"f0":{"drawDeviceFont":["TEXT",10,20,"3",1,1,0,"TRUE","false",1]},)"
        R"("f1":{"printBuffer":[]}}})";
    struct
    {
        const char* pszJob;
        const char* pszText;
        const char* pszWarnings;  // "" for none
    } cases[] = {
        {kDeviceText, "Łukasz",
         R"([{"call":"f0","name":"drawDeviceFont","reason":"1 character is not in CP1252 and was sent as ?"}])"},
        {kDeviceText, "Łódź",
         R"([{"call":"f0","name":"drawDeviceFont","reason":"2 characters are not in CP1252 and were sent as ?"}])"},
        {kDeviceText, "Grüße? 5 €", ""},
        {R"({"id":1,"functions":{"b":{"draw1DBarcode":["TEXT",10,10,1,2,6,80,0,1]}}})", "Ł1ł",
         R"([{"call":"b","name":"draw1DBarcode","reason":"2 characters are not in CP1252 and were sent as ?"}])"},
        {R"({"id":1,"mode":1,"data":"TEXT"})", "T10,10,3,1,1,0,0,N,N,'Łx'",
         R"([{"call":"data","name":"DirectPrintData","reason":"1 character is not in CP1252 and was sent as ?"}])"},
        {R"({"id":1,"functions":{"f0":{"drawTrueTypeFont":["TEXT",10,10,"DejaVu Sans",20,0,false,false,false,false]}}})",
         "Łukasz", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        const CapturedLabelJob captured = Capture(WithText(c.pszJob, c.pszText).c_str());
        EXPECT_EQ(kResultSuccess, captured.nResult);
        const XStringA warnings =
            captured.warnings.empty() ? XStringA() : JobWarning::ListToJson(captured.warnings);
        EXPECT_STREQ(c.pszWarnings, warnings.GetBuffer());
    }
}

}  // namespace
