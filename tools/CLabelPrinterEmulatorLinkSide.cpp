// The emulator's side of its link, run on the service thread: the commands to apply, the bytes that
// answer a query, and what the link reports (bytes received, connection counts, an error).
#include <algorithm>
#include <cstdio>

#include "CEmulatorQueryMatcher.h"
#include "CLabelPrinterEmulator.h"
#include "SecureWipe.h"

EmulatorCommands CLabelPrinterEmulator::TakeCommands()
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    EmulatorCommands commands;
    commands.bStop = m_bStopRequested;
    commands.bCloseConnections = m_bCloseRequested;
    commands.bReading = m_bReading;
    commands.acceptMode = m_acceptMode;
    commands.nSeq = m_nCommandSeq;
    commands.strUnasked.swap(m_strUnasked);
    m_bCloseRequested = false;
    return commands;
}

void CLabelPrinterEmulator::CommandsApplied(unsigned nSeq)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_nAppliedSeq = nSeq;
    m_condChanged.notify_all();
}

std::string CLabelPrinterEmulator::Answer(int nQuery)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    std::string strAnswer;
    if (nQuery == CEmulatorQueryMatcher::kQueryStatus) {
        ++m_nStatusQueries;
        strAnswer.push_back(static_cast<char>(m_byStatus));
    } else if (nQuery == CEmulatorQueryMatcher::kQueryModel) {
        ++m_nModelQueries;
        if (m_bRawModelAnswer) {
            strAnswer = m_strModelAnswer;
        } else {
            strAnswer.assign(m_strModel.GetBuffer(), static_cast<std::size_t>(m_strModel.GetLength()));
            strAnswer += "\r\n";
        }
    }
    m_condChanged.notify_all();
    return strAnswer;
}

void CLabelPrinterEmulator::Record(const char* pBytes, std::size_t nCount)
{
    // Only the service thread writes the file, so it needs no lock of its own.
    if (m_pRecordFile != nullptr) {
        std::fwrite(pBytes, 1, nCount, m_pRecordFile);
        std::fflush(m_pRecordFile);
    }
    if (m_recordListener) m_recordListener(pBytes, nCount);
    std::lock_guard<std::mutex> lock(m_mutexState);
    if (m_bRecordInMemory) {
        // Grow by hand so that the outgrown buffer is wiped before it is released.
        if (m_strRecorded.size() + nCount > m_strRecorded.capacity()) {
            std::string strGrown;
            strGrown.reserve(std::max(m_strRecorded.capacity() * 2, m_strRecorded.size() + nCount));
            strGrown.append(m_strRecorded);
            SecureWipe(m_strRecorded.data(), m_strRecorded.size());
            m_strRecorded.swap(strGrown);
        }
        m_strRecorded.append(pBytes, nCount);
    }
    m_nRecordedTotal += nCount;
    m_condChanged.notify_all();
}

void CLabelPrinterEmulator::SetConnectionCounts(int nAccepted, int nOpen)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_nAccepted = nAccepted;
    m_nOpen = nOpen;
    m_condChanged.notify_all();
}

void CLabelPrinterEmulator::SetError(const XStringA& strError)
{
    std::lock_guard<std::mutex> lock(m_mutexState);
    m_strLastError = strError;
}
