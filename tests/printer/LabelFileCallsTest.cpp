// The calls that read files of this computer, printed and previewed (captured) alike: the settings
// (AllowFileCalls, the folders) hold for both, a symbolic link or ".." does not lead out of the folders,
// hidden folders stay private, a preview for a web page shows no file, and a web page learns one reason
// for every file it cannot have.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "CWebPrintData.h"
#include "CZPNDeviceList.h"
#include "ImageSamples.h"
#include "LabelControllerFixture.h"
#include "LabelJobCapture.h"
#include "ResultCode.h"
#include "TempFolder.h"

namespace {

constexpr const char* kOff = "calls that read files of this computer are turned off (AllowFileCalls=0)";
constexpr const char* kOutside = "not in a folder that may be read (FileCallFolders)";
constexpr const char* kPageMayNotSee = "a preview asked by a web page shows no file of this computer";
constexpr const char* kCannotRead = "the file cannot be read";

// What a job ends with: success (no kind), or the failure's kind and a part of its reason.
struct Outcome
{
    const char* pszKind;
    const char* pszReason;
};
constexpr Outcome kDone{"", ""};

struct FileCallRow
{
    const char* pszCase;
    const char* pszCall;  // drawBitmapFile (second set) or PrintBinaryFile (first set)
    std::string strPath;
    bool bAllowFileCalls;
    bool bFromWebPage;
    Outcome print;
    Outcome preview;
};

class LabelFileCallsTest : public LabelControllerFixture
{
protected:
    std::unique_ptr<CWebPrintData> MakeJob(const FileCallRow& row) const
    {
        const std::string strBody =
            std::string(row.pszCall) == "PrintBinaryFile"
                ? R"({"id":1,"mode":1,"functions":{"f0":{"PrintBinaryFile":[")" + row.strPath + R"("]}}})"
                : R"({"id":1,"functions":{"f0":{"drawBitmapFile":[")" + row.strPath +
                      R"(",10,10,-11,false]}}})";
        auto job = CWebPrintData::Create("Printer1", strBody.c_str());
        EXPECT_TRUE(job != nullptr);
        if (job) job->SetFromWebPage(row.bFromWebPage);
        return job;
    }

    static void Expect(const char* pszWhat, const Outcome& expected, int nCode, const JobFailure& failure)
    {
        SCOPED_TRACE(pszWhat);
        EXPECT_EQ(expected.pszKind[0] == '\0' ? kResultSuccess : kResultError, nCode);
        EXPECT_STREQ(expected.pszKind, failure.strKind.GetBuffer());
        EXPECT_NE(std::string::npos, std::string(failure.strReason.GetBuffer()).find(expected.pszReason))
            << failure.strReason.GetBuffer();
        // A page's reason is the whole reason: it names no path and no cause.
        if (std::string(expected.pszReason) == kCannotRead)
            EXPECT_STREQ(kCannotRead, failure.strReason.GetBuffer());
    }

    TempFolder m_home;
    TempFolder m_elsewhere;
};

TEST_F(LabelFileCallsTest, PrintsAndPreviewsReadOnlyWhatTheSettingsAndTheRequestAllow)
{
    const std::string strPicture = samples::Decode(samples::kRgb9Png);
    const std::string strInside = m_home.Write("logo.png", strPicture);
    const std::string strSecret = m_elsewhere.Write("secret.png", strPicture);
    ASSERT_EQ(0, ::mkdir(m_home.File(".hidden").c_str(), 0700));
    const std::string strHidden = m_home.Write(".hidden/logo.png", strPicture);
    const std::string strLink = m_home.File("escape.png");
    ASSERT_EQ(0, ::symlink(strSecret.c_str(), strLink.c_str()));
    const std::string strDotDot =
        m_home.Path() + "/../" + m_elsewhere.Path().substr(m_elsewhere.Path().rfind('/') + 1) + "/secret.png";
    const std::string strMissing = m_home.File("missing.png");
    const std::string strNotPicture = m_home.Write("notes.png", "no picture here");
    const std::string strUnreadable = m_home.Write("unreadable.png", strPicture);
    ::chmod(strUnreadable.c_str(), 0);
    const bool bRoot = ::geteuid() == 0;  // root reads the file all the same

    const Outcome kOutsideForbidden{"forbidden", kOutside};
    const Outcome kPageForbidden{"forbidden", kCannotRead};
    const Outcome kPreviewForbidden{"forbidden", kPageMayNotSee};
    const Outcome kOffForbidden{"forbidden", kOff};
    const FileCallRow rows[] = {
        {"inside", "drawBitmapFile", strInside, true, false, kDone, kDone},
        {"inside, from a page", "drawBitmapFile", strInside, true, true, kDone, kPreviewForbidden},
        {"inside, turned off", "drawBitmapFile", strInside, false, false, kOffForbidden, kOffForbidden},
        {"inside, turned off, from a page", "drawBitmapFile", strInside, false, true, kOffForbidden,
         kOffForbidden},
        {"binary inside, from a page", "PrintBinaryFile", strInside, true, true, kDone, kPreviewForbidden},
        {"binary inside, turned off", "PrintBinaryFile", strInside, false, false, kOffForbidden,
         kOffForbidden},
        {"outside", "drawBitmapFile", strSecret, true, false, kOutsideForbidden, kOutsideForbidden},
        {"outside, from a page", "drawBitmapFile", strSecret, true, true, kPageForbidden, kPreviewForbidden},
        {"link out of the folder", "drawBitmapFile", strLink, true, false, kOutsideForbidden,
         kOutsideForbidden},
        {"link out, from a page", "PrintBinaryFile", strLink, true, true, kPageForbidden, kPreviewForbidden},
        {"\"..\" out of the folder", "PrintBinaryFile", strDotDot, true, false, kOutsideForbidden,
         kOutsideForbidden},
        {"hidden folder", "drawBitmapFile", strHidden, true, false, kOutsideForbidden, kOutsideForbidden},
        {"system file", "PrintBinaryFile", "/etc/passwd", true, false, kOutsideForbidden, kOutsideForbidden},
        {"system file, from a page", "PrintBinaryFile", "/etc/passwd", true, true, kPageForbidden,
         kPreviewForbidden},
        {"missing",
         "drawBitmapFile",
         strMissing,
         true,
         false,
         {"file", "No such file or directory"},
         {"file", "No such file or directory"}},
        {"missing, from a page", "drawBitmapFile", strMissing, true, true, kPageForbidden, kPreviewForbidden},
        {"a folder, from a page", "PrintBinaryFile", m_home.Path(), true, true, kPageForbidden,
         kPreviewForbidden},
        {"no picture, from a page", "drawBitmapFile", strNotPicture, true, true, kPageForbidden,
         kPreviewForbidden},
        {"unreadable, from a page", "drawBitmapFile", strUnreadable, true, true, kPageForbidden,
         kPreviewForbidden},
    };

    const CFileFolders folders({m_home.Path().c_str()});
    m_pController->SetFileFolders(folders);
    ASSERT_TRUE(m_pController->Connect());
    for (const FileCallRow& row : rows) {
        if (bRoot && row.strPath == strUnreadable) continue;
        SCOPED_TRACE(row.pszCase);
        const std::unique_ptr<CWebPrintData> job = MakeJob(row);
        ASSERT_TRUE(job != nullptr);
        m_pController->SetAllowFileCalls(row.bAllowFileCalls);
        JobFailure failure;
        const int nPrinted = m_pController->ProcessPrintFunc(*job, failure);
        Expect("print", row.print, nPrinted, failure);

        const CapturedLabelJob captured = CaptureLabelJob(
            *job, CZPNDeviceList::GetInstance()->FindDevice(kModel), row.bAllowFileCalls, folders);
        Expect("preview", row.preview, captured.nResult, captured.failure);
        if (captured.nResult != kResultSuccess) EXPECT_EQ("", captured.bytes);
    }
    m_pController->Disconnect();
}

TEST_F(LabelFileCallsTest, AControllerNotGivenTheFoldersReadsNoFile)
{
    const std::string strInside = m_home.Write("label.prn", "SS3\r\n");
    ASSERT_TRUE(m_pController->Connect());
    EXPECT_EQ(kResultError, CallOld("PrintBinaryFile", strInside.c_str()));
    m_pController->Disconnect();
}

}  // namespace
