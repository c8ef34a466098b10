#include "CJobPreviewer.h"

#include <memory>
#include <string>

#include "CDeviceInfo.h"
#include "CLabelInterpreter.h"
#include "COstraServerConfig.h"
#include "CPreviewSheet.h"
#include "CWebPrintData.h"
#include "CZPNDeviceList.h"
#include "JobAnswer.h"
#include "LabelJobCapture.h"
#include "ResultCode.h"

namespace {

// The most bytes of warnings a picture's header carries (beyond ASCII they grow as \u escapes).
constexpr int kMaxWarningsText = 4096;

// A job whose "mode" is 3 is refused, as the device manager refuses it.
constexpr int kRefusedMode = 3;

// The text as the inside of a JSON string.
XStringA JsonText(const XStringA& text)
{
    XStringA out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(text.GetBuffer()[i]);
        if (c == '"' || c == '\\') {
            out.AppendChar('\\');
            out.AppendChar(static_cast<char>(c));
        } else if (c < 0x20 || c >= 0x7F) {
            out.AppendFormat("\\u%04x", static_cast<int>(c));
        } else {
            out.AppendChar(static_cast<char>(c));
        }
    }
    return out;
}

// With the failing call's Failure member, as a print's answer has it, when one is given.
XStringA Failure(int requestId, int code, const XStringA& reason, const JobFailure* pFailure = nullptr)
{
    XStringA answer;
    answer.Format("{\"RequestID\":%d,\"Result\":\"%s\",\"Reason\":\"%@\"", requestId, GetResultWord(code),
                  JsonText(reason));
    if (pFailure != nullptr && pFailure->IsSet()) answer.AppendFormat(",\"Failure\":%@", pFailure->ToJson());
    answer += "}";
    return answer;
}

// The failing call as printing names it: "func0, setSpeed gave "error": argument speed is out of ...".
XStringA FailedCallText(const CapturedLabelJob& captured)
{
    const JobFailure& failure = captured.failure;
    XStringA text;
    text.Format("%@, %@ gave \"%s\"", failure.strCall, failure.strName, GetResultWord(captured.nResult));
    if (!failure.strReason.IsEmpty()) text.AppendFormat(": %@", failure.strReason);
    return text;
}

// Draws the labels the job printed onto the sheet, or the label it built when it printed none. A label
// the sheet has no room for is never drawn.
void DrawCaptured(const CapturedLabelJob& captured, const PreviewModel& geometry, CPreviewSheet& sheet)
{
    CLabelInterpreter interpreter(geometry, [&sheet](PreviewLabel& label) { sheet.Add(label); });
    interpreter.SetSizeCheck([&sheet](int nWidth, int nHeight) { return sheet.Admit(nWidth, nHeight); });
    interpreter.Feed(reinterpret_cast<const unsigned char*>(captured.bytes.data()), captured.bytes.size());
    if (interpreter.GetPrintedCount() == 0)
        interpreter.Feed(reinterpret_cast<const unsigned char*>(captured.unsent.data()),
                         captured.unsent.size());
    interpreter.Finish();
    if (interpreter.GetPrintedCount() == 0) {
        PreviewLabel pending = interpreter.RenderPending();
        if (!pending.picture.IsEmpty()) sheet.Add(pending);
    }
}

XStringA TooLargeText(const CPreviewSheet& sheet)
{
    // The formatter takes 32-bit numbers; a sheet's height and dots may not fit.
    XStringA text;
    text.Format("the preview would be %d x %s dots; PreviewMaxDots lets a preview draw at most %s",
                sheet.GetRefusedWidth(), std::to_string(sheet.GetRefusedHeight()).c_str(),
                std::to_string(sheet.GetMaxDots()).c_str());
    return text;
}

// The status of an answer about a row the job does not have.
constexpr int kBadRow = 400;

XStringA RowOutOfRangeText(int nRow, const CJobRows& rows)
{
    XStringA text;
    if (!rows.IsSet())
        text.Format("row %d is out of range: a job without rows has only row 0", nRow);
    else
        text.Format("row %d is out of range: the job has %d rows, from row 0", nRow, rows.GetRowCount());
    return text;
}

}  // namespace

CJobPreviewer::CJobPreviewer(const COstraServerConfig& config) : m_config(config)
{}

bool CJobPreviewer::Preview(const XStringA& printerName, const XStringA& body, bool fromWebPage, int nRow,
                            std::vector<unsigned char>& png, XStringA& answer, int& nStatus)
{
    const std::unique_ptr<CWebPrintData> job = CWebPrintData::Create(printerName, body);
    if (!job || (job->IsModeSet() && job->GetMode() == kRefusedMode)) {
        answer =
            Failure(job ? job->GetRequestId() : 0, kResultInvalidJsonData, "the body is not a print job");
        return false;
    }
    job->SetFromWebPage(fromWebPage);
    const CJobRows& rows = job->GetRows();
    // Rows that cannot run at all answer their failure, whatever row was asked.
    const bool bOutOfRange =
        rows.IsSet() ? rows.GetProblem().IsEmpty() && nRow >= rows.GetRowCount() : nRow > 0;
    if (bOutOfRange) {
        nStatus = kBadRow;
        answer = Failure(job->GetRequestId(), kResultError, RowOutOfRangeText(nRow, rows));
        return false;
    }
    // The configured model: its catalogue entry checks the widths and gives the resolution.
    const std::unique_ptr<CDeviceInfo> device = CDeviceInfo::Parse(m_config.GetDeviceText(printerName));
    const XStringA model = device ? device->m_strPhysical : XStringA(PreviewModel::kDefaultModel);
    const CZPNDeviceInfo* pEntry = CZPNDeviceList::GetInstance()->FindDevice(model);

    const CapturedLabelJob captured =
        CaptureLabelJob(*job, pEntry, m_config.GetAllowFileCalls(), m_config.GetFileCallFolders(),
                        m_config.GetPrintAfterFailedCall(), rows.IsSet() ? nRow : -1);
    if (captured.nResult != kResultSuccess) {
        answer = WithWarnings(
            Failure(job->GetRequestId(), captured.nResult, FailedCallText(captured), &captured.failure),
            captured.warnings);
        return false;
    }

    PreviewModel geometry;
    if (pEntry == nullptr || !PreviewModel::FromCatalogue(model, geometry)) geometry = PreviewModel();
    CPreviewSheet sheet(kMaxLabels, m_config.GetPreviewMaxDots());
    DrawCaptured(captured, geometry, sheet);
    XStringA error;
    if (sheet.IsTooLarge()) error = TooLargeText(sheet);
    if (!error.IsEmpty() || !sheet.Encode(png, error)) {
        answer = Failure(job->GetRequestId(), kResultError, error);
        return false;
    }
    // The warnings go in a header: the first that fit in a size every client takes.
    answer =
        captured.warnings.empty() ? XStringA() : JobWarning::ListToJson(captured.warnings, kMaxWarningsText);
    return true;
}
