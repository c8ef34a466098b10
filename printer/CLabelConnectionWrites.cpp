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
    const AutoCutSetting cut = AutoCutSetting::Load();
    XStringA strLines;
    if (cut.bSet && cut.chMode == 'y' && cut.nInterval > 0) strLines.Format("CUTy,%d\r\n", cut.nInterval);
    strLines.AppendFormat("P%d,%d\r\n", nSets, nCopies);
    m_cmdBuffer.AppendString(strLines);
    const int nLength = m_cmdBuffer.GetLength();
    const int nWritten = Write(m_cmdBuffer);
    // The label is gone either way: a failed print must be sent again as a whole.
    m_cmdBuffer.Clear();
    return nWritten == nLength;
}

bool CLabelConnection::ClearBuffer()
{
    m_cmdBuffer.Clear();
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
