// A job with rows: its calls run once per row, each filled from its row as it runs, so that a long run
// holds one filled call at a time rather than a copy of the job for every row.
#include "CDeviceController.h"
#include "CRequestResultStore.h"
#include "ResultCode.h"
#include "Trace.h"

namespace {

// A row that cannot fill a call (or cannot run at all, when pCall is null): nothing of the row is sent.
JobFailure RowFailure(int nRow, const ApiFunctionInfo* pCall, const XStringA& why)
{
    JobFailure failure;
    if (pCall != nullptr) {
        failure.strCall = pCall->strEntry;
        failure.strName = pCall->strName;
    }
    failure.nRow = nRow;
    failure.nCode = kResultError;
    failure.strKind = JobFailure::kRows;
    failure.strReason = why;
    return failure;
}

}  // namespace

int CDeviceController::ProcessRows(const CWebPrintData& job, int nFirstRow, int nRowCount,
                                   JobFailure& failure)
{
    failure = JobFailure();
    m_arrJobWarnings.clear();
    m_bJobFromWebPage = job.IsFromWebPage();
    const CJobRows& rows = job.GetRows();
    TRACE("CDeviceController::ProcessRows", "+(nRequestId=%d, strResponseId=%@, rows %d to %d of %d)",
          job.GetRequestId(), job.GetResponseId(), nFirstRow, nFirstRow + nRowCount - 1, rows.GetRowCount());
    m_nRowsDone = 0;
    m_nRowsTotal = nRowCount;
    BeginJob();
    if (!rows.GetProblem().IsEmpty()) {
        failure = RowFailure(-1, nullptr, rows.GetProblem());
        return kResultError;
    }
    if (!CheckRows(job, failure)) return failure.nCode;

    // Which calls take placeholders is found once: a large argument without any is never copied.
    std::vector<char> filledCalls(static_cast<std::size_t>(job.GetFunctionCount()), 0);
    bool bPrinterCopies = false;
    for (int i = 0; i < job.GetFunctionCount(); ++i) {
        const ApiFunctionInfo* function = job.GetFunction(i);
        if (function == nullptr) continue;
        const bool bCopies = PrintsCopies(*function, job.IsModeSet());
        bPrinterCopies = bPrinterCopies || bCopies;
        filledCalls[static_cast<std::size_t>(i)] = bCopies || CJobRows::HasPlaceholder(*function) ? 1 : 0;
    }
    int result = kResultSuccess;
    for (int nRow = nFirstRow; nRow < nFirstRow + nRowCount && result == kResultSuccess; ++nRow) {
        if (!ReadyForRow(job, nRow, nRow == nFirstRow, result, failure)) break;
        result = RunRow(job, nRow, filledCalls, bPrinterCopies, failure);
        ++m_nRowsDone;
        if (result == kResultSuccess) PublishRowProgress(job, m_nRowsDone.load(), nRowCount);
    }
    TRACE("CDeviceController::ProcessRows", "-(nRequestId=%d, strResponseId=%@, %d rows run)",
          job.GetRequestId(), job.GetResponseId(), m_nRowsDone.load());
    return result;
}

// A cancel is looked at before every row, so that a run stops within one row of it. The printer is asked
// before every row after the first (the connection asked before the first): its answer confirms the
// labels sent so far, and a printer out of paper stops the run before a row it could not print.
bool CDeviceController::ReadyForRow(const CWebPrintData& job, int nRow, bool bFirst, int& code,
                                    JobFailure& failure)
{
    if (m_bCancelInHand) {
        failure = JobFailure::CancelledByClient(nRow);
        code = kResultCancelled;
        return false;
    }
    if (bFirst) return true;
    int nConfirmed = -1;
    if (!CheckBeforeRow(nRow, nConfirmed, failure)) {
        code = failure.nCode;
        return false;
    }
    if (nConfirmed >= 0)
        m_resultStore.SetProgress(job.GetResponseId(), nConfirmed, job.GetRows().GetRowCount());
    return true;
}

bool CDeviceController::CheckBeforeRow(int, int& nConfirmed, JobFailure&)
{
    nConfirmed = -1;
    return true;
}

// Every call of the row is made whatever the earlier ones returned, as in a job without rows; the row
// reports its last failing call.
int CDeviceController::RunRow(const CWebPrintData& job, int nRow, const std::vector<char>& filledCalls,
                              bool bPrinterCopies, JobFailure& failure)
{
    const CJobRows& rows = job.GetRows();
    XStringA why;
    int nCopies = 1;
    if (!rows.GetCopies(nRow, nCopies, why)) {
        failure = RowFailure(nRow, nullptr, why);
        return kResultError;
    }
    int result = kResultSuccess;
    ApiFunctionInfo filled;
    for (int nRun = 0; nRun < (bPrinterCopies ? 1 : nCopies); ++nRun) {
        for (int i = 0; i < job.GetFunctionCount(); ++i) {
            const ApiFunctionInfo* function = job.GetFunction(i);
            if (function == nullptr) continue;
            const ApiFunctionInfo* call = function;
            if (filledCalls[static_cast<std::size_t>(i)] != 0) {
                const int nCallCopies =
                    bPrinterCopies && PrintsCopies(*function, job.IsModeSet()) ? nCopies : 1;
                if (!rows.Fill(*function, nRow, nCallCopies, filled, why)) {
                    failure = RowFailure(nRow, function, why);
                    result = kResultError;
                    continue;
                }
                call = &filled;
            }
            const int code = RunJobCall(job, *call, nRow, failure);
            if (code != kResultSuccess) result = code;
        }
    }
    return result;
}

bool CDeviceController::CheckRows(const CWebPrintData& job, JobFailure& failure)
{
    const CJobRows& rows = job.GetRows();
    ApiFunctionInfo filled;
    XStringA why;
    for (int nRow = 0; nRow < rows.GetRowCount(); ++nRow) {
        int nCopies = 1;
        if (!rows.GetCopies(nRow, nCopies, why)) {
            failure = RowFailure(nRow, nullptr, why);
            return false;
        }
        for (int i = 0; i < job.GetFunctionCount(); ++i) {
            const ApiFunctionInfo* function = job.GetFunction(i);
            if (function == nullptr || !CJobRows::HasPlaceholder(*function)) continue;
            if (rows.Fill(*function, nRow, 1, filled, why)) continue;
            failure = RowFailure(nRow, function, why);
            return false;
        }
    }
    return true;
}

bool CDeviceController::PrintsCopies(const ApiFunctionInfo&, bool) const
{
    return false;
}
