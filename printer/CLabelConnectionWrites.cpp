// The writes a job asks for at once: the buffered lines with the print line, the buffer's clearing, texts
// and files sent as they are.
#include <vector>

#include "AutoCutSetting.h"
#include "CLabelConnection.h"
#include "SecureWipe.h"
#include "Trace.h"

bool CLabelConnection::WriteAll(const unsigned char* pBytes, int nCount)
{
    return Write(pBytes, nCount) == nCount;
}

// --- Print and buffer control -------------------------------------------------------------------------

bool CLabelConnection::PrintBuffer(int nSets, int nCopies)
{
    // A label a failed call left without one of its parts is not printed: the job's answer is "error",
    // and a page that prints again must not end up with a wrong label beside the right one.
    if (m_tally.IsLabelSpoiled()) {
        TRACE("CLabelConnection::PrintBuffer", "a call of this label failed: %d buffered bytes dropped",
              m_cmdBuffer.GetLength());
        m_cmdBuffer.Clear();
        m_tally.EndLabel(0);
        return true;
    }
    const AutoCutSetting cut = AutoCutSetting::Load();
    XStringA strLines;
    if (cut.bSet && cut.chMode == 'y' && cut.nInterval > 0) strLines.Format("CUTy,%d\r\n", cut.nInterval);
    strLines.AppendFormat("P%d,%d\r\n", nSets, nCopies);
    m_cmdBuffer.AppendString(strLines);
    const int nLength = m_cmdBuffer.GetLength();
    const int nWritten = Write(m_cmdBuffer);
    // The label is gone either way: a failed print must be sent again as a whole.
    m_cmdBuffer.Clear();
    const bool bSent = nWritten == nLength;
    m_tally.EndLabel(bSent && nSets > 0 && nCopies > 0 ? static_cast<long long>(nSets) * nCopies : 0);
    return bSent;
}

void CLabelConnection::BeginJob()
{
    if (m_tally.IsLabelSpoiled()) m_cmdBuffer.Clear();
    m_tally.BeginJob();
}

bool CLabelConnection::ClearBuffer()
{
    m_cmdBuffer.Clear();
    m_tally.EndLabel(0);
    static constexpr unsigned char kClear[] = {'C', 'B', '\r', '\n'};
    return WriteAll(kClear, sizeof(kClear));
}

bool CLabelConnection::DirectDrawText(const XStringA& strText, bool bCompleteLine)
{
    if (strText.IsEmpty()) return false;
    XStringA strOut(strText);
    if (bCompleteLine && !strOut.EndsWith("\r\n")) strOut.Append(strOut.EndsWith("\r") ? "\n" : "\r\n");
    return WriteAll(reinterpret_cast<const unsigned char*>(strOut.GetBuffer()), strOut.GetLength());
}

bool CLabelConnection::ReadJobFile(const CFileFolders& folders, const XStringA& strPath,
                                   std::vector<unsigned char>& bytes)
{
    XStringA strError;
    const FileReadResult result = folders.Read(strPath, kMaxFileBytes, bytes, strError);
    if (result == FileReadResult::kRead) return true;
    TRACE_ERROR("CLabelPrinter::ReadJobFile", "%@", strError);
    NoteProblem(
        result == FileReadResult::kRefused ? LabelProblem::kFileOutside : LabelProblem::kFileUnreadable,
        strError);
    return false;
}

bool CLabelConnection::PrintBinaryFile(const CFileFolders& folders, const XStringA& strPath)
{
    std::vector<unsigned char> bytes;
    if (!ReadJobFile(folders, strPath, bytes)) return false;
    if (bytes.empty()) {
        TRACE_ERROR("CLabelPrinter::PrintBinaryFile", "%@: empty file", strPath);
        NoteProblem(LabelProblem::kFileUnreadable, strPath + ": empty file");
        return false;
    }
    const bool bOk = WriteAll(bytes.data(), static_cast<int>(bytes.size()));
    SecureWipe(bytes.data(), bytes.size());
    return bOk;
}
