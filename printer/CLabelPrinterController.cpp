// Locks: m_hJobLock and m_mutexPrinterUse are never held together; each is released before the other is
// taken.
#include "CLabelPrinterController.h"

#include "CLabelApiContext.h"
#include "CLabelApiSet.h"
#include "CZPNDeviceList.h"
#include "LabelGraphics.h"
#include "LabelJobCapture.h"
#include "LabelStatus.h"
#include "ResultCode.h"
#include "Trace.h"

namespace {

// The sample label's TrueType face: the Korean name of a fixed-width system face, in code page 949.
constexpr char kSampleFace[] = "\xB5\xB8\xBF\xF2\xC3\xBC";
constexpr int kSampleTextSize = 50;
// A PDF417 line the sample sends ahead of its buffered lines, without a line end.
constexpr char kSamplePdf417[] =
    "B2100,680,P,8,8,0,0,0,1,2,14,0,'PDF417 Barocde Printing, This is for test.'";

}  // namespace

CLabelPrinterController::CLabelPrinterController(CRequestResultStore& resultStore, IMessageSink& messageSink)
    : CDeviceController(resultStore, messageSink),
      m_callHost(
          m_printer, messageSink, [this](unsigned milliseconds) { return WaitForQuit(milliseconds); },
          [this] { return GetFileAccess(); })
{
    SetDeviceType(1);
}

CLabelPrinterController::~CLabelPrinterController()
{
    // The worker calls this object's operations until it has stopped.
    StopWorker();
}

bool CLabelPrinterController::Connect()
{
    if (IsWorkerThread()) TakePrinterForWorker();
    return OpenConnection();
}

void CLabelPrinterController::Disconnect()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
        // A sample print that waited for this worker goes on with the open connection and closes it.
        if (!IsBusy()) CloseConnection();
    }
    if (IsWorkerThread()) ReleasePrinterFromWorker();
}

bool CLabelPrinterController::KeepConnection()
{
    std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
    m_bKeptOpen = m_bConnected;
    return m_bKeptOpen;
}

bool CLabelPrinterController::OpenConnection()
{
    std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
    // Within a run the connection is used as it is; a run after a pause asks the printer's status again.
    if (m_bConnected && !m_bKeptOpen) {
        TRACE("CLabelPrinterController::Connect", "already Connect");
        return true;
    }
    m_printer.Connection().ClearLastProblem();
    CLabelConnection& connection = m_printer.Connection();
    const int nCode = m_bKeptOpen ? connection.ResumeConnection(GetPortType(), GetPortName())
                                  : connection.ConnectPrinter(GetPortType(), GetPortName());
    m_bKeptOpen = false;
    if (nCode == LabelStatus::kNoError) {
        m_bConnected = true;
        return true;
    }
    // The connection was not made; the port has been closed again.
    NoteConnectFailure(nCode);
    m_bConnected = false;
    return false;
}

// The trace and the failure tell an absent printer from one that answered with an error.
void CLabelPrinterController::NoteConnectFailure(int nCode)
{
    m_lastFailure = JobFailure();
    m_lastFailure.nCode = kResultError;
    const CLabelConnection& connection = m_printer.Connection();
    const bool bNoAnswer =
        nCode == LabelStatus::kUnknownError && connection.GetLastProblem() == LabelProblem::kNotWritten;
    if (nCode == LabelStatus::kPortOpenError || bNoAnswer) {
        const XStringA why =
            bNoAnswer ? connection.GetLastProblemText() : XStringA(LabelStatus::GetText(nCode));
        TRACE_ERROR("CLabelPrinterController::Connect", "Fail : %@", why);
        m_lastFailure.strKind = JobFailure::kUnreachable;
        m_lastFailure.strReason = "printer not reachable: " + why;
        return;
    }
    TRACE_ERROR("CLabelPrinterController::Connect", "Fail : status error %@",
                XStringA(LabelStatus::GetText(nCode)));
    m_lastFailure.strKind = JobFailure::kStatus;
    m_lastFailure.strReason = LabelStatus::GetText(nCode);
}

void CLabelPrinterController::CloseConnection()
{
    std::lock_guard<std::recursive_mutex> lock(m_hJobLock);
    m_printer.Connection().DisconnectPrinter();
    m_bConnected = false;
    m_bKeptOpen = false;
}

bool CLabelPrinterController::PrintSample()
{
    SetBusy(true);
    TakePrinterForSample();
    bool bPrinted = OpenConnection();
    // The label is sent whatever its single operations return: the printer shows what it made of it.
    if (bPrinted) {
        DrawSampleLabel();
        XStringA strReason;
        bPrinted = m_printer.Connection().ConfirmDelivery(strReason);
        if (!bPrinted) TRACE_ERROR("CLabelPrinterController::PrintSample", "the sample label: %@", strReason);
    }
    CloseConnection();
    ReleasePrinterFromSample();
    SetBusy(false);
    return bPrinted;
}

void CLabelPrinterController::BeginJob()
{
    m_printer.Connection().BeginJob();
}

int CLabelPrinterController::FinishJob(const CWebPrintData& job, int code, JobFailure& failure)
{
    XStringA strReason;
    if (m_printer.Connection().ConfirmDelivery(strReason)) {
        // Only a confirmed delivery tells how many labels the printer took.
        failure.nPrinted = m_printer.Connection().Tally().GetPrinted();
        return code;
    }
    TRACE_ERROR("CLabelPrinterController::FinishJob", "(nRequestId=%d, strResponseId=%@) error : %@",
                job.GetRequestId(), job.GetResponseId(), strReason);
    CloseConnection();
    // The calls may all have succeeded: what the page learns is that the label did not reach the printer.
    failure = JobFailure();
    failure.nCode = kResultError;
    failure.strKind = JobFailure::kUnreachable;
    failure.strReason.Format("the printer did not confirm the label: %@", strReason);
    return kResultError;
}

void CLabelPrinterController::DrawSampleLabel()
{
    CLabelConnection& connection = m_printer.Connection();
    CLabelGraphics& graphics = m_printer.Graphics();
    CLabelTextAndSymbols& text = m_printer.TextAndSymbols();
    connection.ClearBuffer();
    graphics.drawBlockByNumber(50, 50, 500, 70, 0, 0);
    graphics.drawBlockByNumber(50, 230, 500, 250, 0, 0);
    graphics.drawBlockByNumber(50, 300, 500, 305, 0, 0);
    graphics.drawBlock(50, 350, 500, 500, "B", 5);
    // Bold texts, one measured and compressed, one plain and uncompressed.
    graphics.drawTrueTypeFont("Printing", 100, 100, kSampleFace, kSampleTextSize, 0, false, true, false, true,
                              kTextMethodMeasured);
    graphics.drawTrueTypeFont("Test...", 100, 380, kSampleFace, kSampleTextSize, 0, false, true, false, false,
                              kTextMethodPlain);
    text.drawDeviceFontByNumber(100, 520, 4, 1, 1, 0, false, "Font4");
    text.drawDeviceFontByNumber(100, 560, 4, 1, 1, 0, true, "Bold");
    text.drawDeviceFontByNumber(100, 620, 100, 2, 2, 0, true, "Fontd");
    connection.Write(reinterpret_cast<const unsigned char*>(kSamplePdf417), sizeof(kSamplePdf417) - 1);
    text.PrintQRCode(200, 680, 2, 2, 4, 0, "QRCode sample test 123");
    connection.PrintBuffer(1, 1);
}

int CLabelPrinterController::CallOldAPI(const ApiFunctionInfo& function, const XStringA& deviceName,
                                        int requestId, const XStringA& responseId, XStringA& readText)
{
    CLabelApiContext call(m_callHost, function, deviceName, requestId, responseId, &readText);
    return RunCall(GetOldApiSet(), call);
}

int CLabelPrinterController::CallNewAPI(const ApiFunctionInfo& function, const XStringA& deviceName,
                                        int requestId, const XStringA& responseId)
{
    CLabelApiContext call(m_callHost, function, deviceName, requestId, responseId, nullptr);
    return RunCall(GetNewApiSet(), call);
}

int CLabelPrinterController::RunCall(const CLabelApiSet& set, CLabelApiContext& call)
{
    CLabelTally& tally = m_printer.Connection().Tally();
    const unsigned nLabelsEnded = tally.GetLabelsEnded();
    const int nCode = set.Execute(call);
    if (nCode != kResultSuccess) {
        m_lastFailure = call.GetFailure();
        m_lastFailure.strCall = call.Function().strEntry;
        m_lastFailure.strName = call.Function().strName;
        m_lastFailure.nCode = nCode;
        // PrintAfterFailedCall=1 keeps the older way: the label is printed without the failed part.
        if (tally.GetLabelsEnded() == nLabelsEnded && SpoilsLabel(m_lastFailure) && !PrintsAfterFailedCall())
            tally.SpoilLabel();
    }
    return nCode;
}

// A call whose values, file or permission were refused leaves the label without a part. A status error
// or a broken connection says nothing of the label: the print that follows meets the same printer.
bool CLabelPrinterController::SpoilsLabel(const JobFailure& failure)
{
    return failure.strKind != JobFailure::kStatus && failure.strKind != JobFailure::kUnreachable;
}

LabelFileAccess CLabelPrinterController::GetFileAccess() const
{
    LabelFileAccess access;
    access.bAllowed = AreFileCallsAllowed();
    access.bFromWebPage = IsJobFromWebPage();
    access.bContentsReturned = m_bCaptureReturned;
    access.pFolders = GetFileFolders();
    return access;
}

JobFailure CLabelPrinterController::TakeFailure()
{
    JobFailure failure = m_lastFailure;
    m_lastFailure = JobFailure();
    return failure;
}

bool CLabelPrinterController::CheckRows(const CWebPrintData& job, JobFailure& failure)
{
    if (m_bCapturing) return true;
    const CZPNDeviceInfo* pModel = CZPNDeviceList::GetInstance()->FindDevice(GetPhysical());
    const std::shared_ptr<const CFileFolders> pFolders = GetFileFolders();
    return CheckLabelRows(job, pModel, AreFileCallsAllowed(), *pFolders, PrintsAfterFailedCall(), failure);
}

bool CLabelPrinterController::CheckBeforeRow(int nRow, int& nConfirmed, JobFailure& failure)
{
    nConfirmed = -1;
    if (m_bCapturing) return true;
    CLabelConnection& connection = m_printer.Connection();
    const int nCode = connection.CheckStatus();
    if (nCode == LabelStatus::kNoError) {
        // The answer came after every byte sent so far: the labels printed so far reached the printer.
        nConfirmed = connection.Tally().GetPrinted();
        return true;
    }
    failure = JobFailure();
    failure.nCode = kResultError;
    failure.nRow = nRow;
    if (nCode == LabelStatus::kUnknownError) {
        failure.strKind = JobFailure::kNoStatus;
        failure.strReason = "the printer did not answer the status query before this row";
    } else {
        failure.strKind = JobFailure::kStatus;
        failure.strReason = LabelStatus::GetText(nCode);
        ShowMessage(GetLogicalName(), failure.strReason);
    }
    TRACE_ERROR("CLabelPrinterController::CheckBeforeRow", "row %d not sent: %@", nRow, failure.strReason);
    return false;
}

bool CLabelPrinterController::PrintsCopies(const ApiFunctionInfo& function, bool bOldSet) const
{
    return function.strName == (bOldSet ? "Prints" : "printBuffer");
}

int CLabelPrinterController::CountLostCharacters(const ApiFunctionInfo& function, bool bOldSet) const
{
    return (bOldSet ? GetOldApiSet() : GetNewApiSet()).CountLostCharacters(function);
}

void CLabelPrinterController::TakePrinterForWorker()
{
    std::unique_lock<std::mutex> lock(m_mutexPrinterUse);
    m_condPrinterUse.wait(lock, [this] { return !m_bSampleUsesPrinter; });
    m_bWorkerUsesPrinter = true;
}

void CLabelPrinterController::ReleasePrinterFromWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexPrinterUse);
        m_bWorkerUsesPrinter = false;
    }
    m_condPrinterUse.notify_all();
}

void CLabelPrinterController::TakePrinterForSample()
{
    std::unique_lock<std::mutex> lock(m_mutexPrinterUse);
    m_condPrinterUse.wait(lock, [this] { return !m_bWorkerUsesPrinter && !m_bSampleUsesPrinter; });
    m_bSampleUsesPrinter = true;
}

bool CLabelPrinterController::TryTakePrinterForPoll()
{
    std::lock_guard<std::mutex> lock(m_mutexPrinterUse);
    // A printer in use tells its status to whoever uses it; a queued job is about to.
    if (m_bWorkerUsesPrinter || m_bSampleUsesPrinter || GetJobCount() > 0) return false;
    m_bSampleUsesPrinter = true;
    return true;
}

void CLabelPrinterController::PollStatus()
{
    if (!TryTakePrinterForPoll()) return;
    // The connect asks the status as a job's does, under the port's lease; nothing else is sent.
    const bool bReached = OpenConnection();
    const JobFailure failure = bReached ? JobFailure() : TakeFailure();
    CloseConnection();
    // Noted while the printer is still held, so that a job that comes next has the last word.
    NoteState(bReached, failure);
    ReleasePrinterFromSample();
    PublishState();
}

void CLabelPrinterController::ReleasePrinterFromSample()
{
    {
        std::lock_guard<std::mutex> lock(m_mutexPrinterUse);
        m_bSampleUsesPrinter = false;
    }
    m_condPrinterUse.notify_all();
}
