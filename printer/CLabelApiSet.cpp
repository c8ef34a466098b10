#include "CLabelApiSet.h"

#include <algorithm>
#include <cstring>

#include "CLabelApiContext.h"
#include "CLabelConnection.h"
#include "JobFailure.h"
#include "ResultCode.h"
#include "Trace.h"

CLabelApiSet::CLabelApiSet(const char* pszTraceName, std::span<const LabelApiCall> calls, bool bStrictKinds)
    : m_pszTraceName(pszTraceName), m_calls(calls), m_bStrictKinds(bStrictKinds)
{}

const LabelApiCall* CLabelApiSet::Find(const XStringA& name) const
{
    // Byte-wise and with case: "printbuffer" is not "printBuffer". A name holding a zero byte is none.
    if (std::strlen(name.GetBuffer()) != static_cast<std::size_t>(name.GetLength())) return nullptr;
    for (const LabelApiCall& entry : m_calls) {
        if (std::strcmp(entry.pszName, name.GetBuffer()) == 0) return &entry;
    }
    return nullptr;
}

int CLabelApiSet::Execute(CLabelApiContext& call) const
{
    const XStringA& name = call.Function().strName;
    const LabelApiCall* pEntry = Find(name);
    if (pEntry == nullptr) {
        TRACE_ERROR(m_pszTraceName, "invalid function name in %@ of (RequestId=%d, ResponseId=%@)", name,
                    call.GetRequestId(), call.GetResponseId());
        call.SetFailure(JobFailure::kCall,
                        name.IsEmpty() ? XStringA("the entry names no call") : "unknown call " + name);
        return kResultErrorJsonData;
    }
    if (!CountFits(*pEntry, call.GetCount())) {
        TRACE_ERROR(m_pszTraceName, "mismatch parameters count : %d/%d", call.GetCount(), pEntry->nMinCount);
        XStringA reason;
        reason.Format("wrong argument count: %d given, %d required", call.GetCount(), pEntry->nMinCount);
        call.SetFailure(JobFailure::kCall, reason);
        return kResultErrorJsonData;
    }
    if (m_bStrictKinds && !KindsRead(*pEntry, call)) return kResultError;
    if (pEntry->bReadsFile && !FileCallAllowed(call)) return kResultError;

    call.Connection().ClearLastProblem();
    const LabelCallOutcome outcome = pEntry->pfnRun(call);
    if (outcome == LabelCallOutcome::kDone) return kResultSuccess;
    Explain(*pEntry, call);
    if (outcome == LabelCallOutcome::kFailedQuietly) return kResultError;
    TRACE_ERROR(m_pszTraceName, "%@ functions result fail (RequestId=%d, ResponseId=%@)", name,
                call.GetRequestId(), call.GetResponseId());
    return kResultError;
}

int CLabelApiSet::CountLostCharacters(const ApiFunctionInfo& function) const
{
    const LabelApiCall* pEntry = Find(function.strName);
    const int nNamed = pEntry != nullptr ? pEntry->GetArgumentCount() : 0;
    int nLost = 0;
    for (int i = 0; i < function.GetParamCount(); ++i) {
        if (i < nNamed && pEntry->args[i].bDrawnHere) continue;
        nLost += function.GetLostCount(i);
    }
    return nLost;
}

bool CLabelApiSet::CountFits(const LabelApiCall& entry, int nCount) const
{
    if (entry.nMinCount != LabelApiCall::kAnyCount && nCount < entry.nMinCount) return false;
    return entry.nMaxCount == LabelApiCall::kAnyCount || nCount <= entry.nMaxCount;
}

// The first argument that does not read as its kind fails the call and is named.
bool CLabelApiSet::KindsRead(const LabelApiCall& entry, CLabelApiContext& call) const
{
    const int nKinds = entry.GetArgumentCount();
    for (int i = 0; i < nKinds && i < call.GetCount(); ++i) {
        const LabelApiArgument& argument = entry.args[i];
        if (call.ReadsAs(i, argument.chKind)) continue;
        XStringA reason;
        reason.Format("argument %s is not %s", argument.pszName,
                      argument.chKind == 'b' ? "true, false, 1 or 0" : "an integer");
        call.SetFailure(JobFailure::kArgument, reason, argument.pszName);
        return false;
    }
    return true;
}

// The settings may turn file calls off, and a preview never shows a page a file of this computer: the
// picture would carry the file's contents back to the page.
bool CLabelApiSet::FileCallAllowed(CLabelApiContext& call) const
{
    const LabelFileAccess& access = call.FileAccess();
    const char* pszWhy = nullptr;
    if (!access.bAllowed)
        pszWhy = "calls that read files of this computer are turned off (AllowFileCalls=0)";
    else if (access.bFromWebPage && access.bContentsReturned)
        pszWhy = "a preview asked by a web page shows no file of this computer";
    if (pszWhy == nullptr) return true;
    TRACE_ERROR(m_pszTraceName, "%@ refused: %s (RequestId=%d, ResponseId=%@)", call.Function().strName,
                pszWhy, call.GetRequestId(), call.GetResponseId());
    call.SetFailure(JobFailure::kForbidden, pszWhy);
    return false;
}

// Why a call failed: what the call itself found (a status error), else what the printer noted (bytes not
// written, a file or picture not read), else the first argument outside its refused range, else the
// values as a whole.
void CLabelApiSet::Explain(const LabelApiCall& entry, CLabelApiContext& call)
{
    if (call.GetFailure().IsSet()) return;
    const CLabelConnection& printer = call.Connection();
    switch (printer.GetLastProblem()) {
        case LabelProblem::kNotWritten:
            call.SetFailure(JobFailure::kUnreachable,
                            "printer not reachable: " + printer.GetLastProblemText());
            return;
        case LabelProblem::kFileUnreadable:
        case LabelProblem::kPictureUnreadable:
        case LabelProblem::kFileOutside:
            ExplainFile(entry, call, printer.GetLastProblem(), printer.GetLastProblemText());
            return;
        case LabelProblem::kNone:
            break;
    }
    const int nCount = std::min(entry.GetArgumentCount(), call.GetCount());
    for (int i = 0; i < nCount; ++i) {
        const LabelApiArgument& argument = entry.args[i];
        XStringA reason;
        if (argument.chKind == 'i' && argument.RefusesInt(call.Int(i))) {
            reason.Format("argument %s is out of its range %d to %d", argument.pszName, argument.nMin,
                          argument.nMax);
        } else if (argument.chKind == 't' && argument.pszChoices != nullptr &&
                   argument.RefusesText(call.Text(i).GetBuffer(), call.Text(i).GetLength())) {
            reason.Format("argument %s is not one of %s", argument.pszName, argument.pszChoices);
        } else if (argument.chKind == 't' &&
                   argument.RefusesText(call.Text(i).GetBuffer(), call.Text(i).GetLength())) {
            reason.Format("argument %s is longer than %d bytes", argument.pszName, argument.nMax);
        } else {
            continue;
        }
        call.SetFailure(JobFailure::kArgument, reason, argument.pszName);
        return;
    }
    call.SetFailure(JobFailure::kRefused, "the printer driver refused the call's values");
}

// A page learns one thing of a file it named that could not be read, whatever the cause: telling
// "Permission denied" from "No such file or directory", or a folder that may not be read from a
// missing file, would let it map the user's files. The trace keeps the cause.
void CLabelApiSet::ExplainFile(const LabelApiCall& entry, CLabelApiContext& call, LabelProblem problem,
                               const XStringA& text)
{
    if (entry.bReadsFile && call.FileAccess().bFromWebPage) {
        call.SetFailure(JobFailure::kForbidden, "the file cannot be read");
    } else if (problem == LabelProblem::kFileOutside) {
        call.SetFailure(JobFailure::kForbidden, text + " (FileCallFolders)");
    } else {
        call.SetFailure(JobFailure::kFile, text);
    }
}
