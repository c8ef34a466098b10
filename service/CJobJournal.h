// The journal of accepted print jobs, a file in the home folder: a line when a job is accepted (its
// response identifier, request identifier and printer), one when the printer starts on it and one when
// its result is final. A job accepted and not finished when the process died is found at the next
// start. Each line is one write on a file kept open, made before the job's "ready" goes out; the file
// is rewritten with the unfinished jobs alone when it has grown well beyond them. Bodies are not kept:
// a job the server lost is answered, not printed again.
//
// Threads: Open before the jobs come, on the owner's thread; Accepted, Started and Finished from any
// thread. m_mutexJournal is a leaf: it is taken with the device manager's lock held, never the reverse.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CAppendFile.h"
#include "XStringA.h"

class CJobJournal
{
public:
    static constexpr const char* kFileName = "jobs.journal";
    // A journal larger than this is not read (a wrong file): its jobs are not answered.
    static constexpr long long kMaxReadBytes = 64LL << 20;
    // The file is rewritten when it has grown past this and past four times the unfinished jobs' lines.
    static constexpr long long kCompactBytes = 4LL << 20;

    // A job a previous run accepted and never finished.
    struct Entry
    {
        XStringA strResponseId;
        int nRequestId = 0;
        XStringA strPrinter;
        bool bStarted = false;  // the printer had started on it
    };

    // compactBytes replaces kCompactBytes; for tests.
    explicit CJobJournal(long long compactBytes = kCompactBytes)
        : m_nCompactBytes(compactBytes), m_nCompactAt(compactBytes)
    {}
    CJobJournal(const CJobJournal&) = delete;
    CJobJournal& operator=(const CJobJournal&) = delete;

    // Reads the journal at path (made when missing) into unfinished, oldest first, and starts it again
    // empty, so the jobs found are reported once. False, with the reason, when the file cannot be
    // written; nothing is journaled then.
    bool Open(const XStringA& path, std::vector<Entry>& unfinished, XStringA& error);
    // The unfinished jobs of a journal's text; lines that do not read as records (a line cut by a
    // crash, say) are skipped.
    static std::vector<Entry> ReadUnfinished(std::string_view text);

    void Accepted(const XStringA& printer, const XStringA& requestIdText, const XStringA& responseId);
    void Started(const XStringA& responseId);
    void Finished(const XStringA& responseId);

private:
    struct OpenJob
    {
        std::string strAccepted;  // the job's line as written
        bool bStarted = false;
    };

    // REQUIRES: m_mutexJournal held.
    void Write(const std::string& line);
    void CompactWhenLarge();

    std::mutex m_mutexJournal;
    CAppendFile m_file;
    // The jobs accepted and not finished, by response identifier, with the size of their lines.
    std::unordered_map<std::string, OpenJob> m_mapOpen;
    long long m_nOpenBytes = 0;
    // The size from which the file is rewritten (raised after a rewrite failed).
    const long long m_nCompactBytes;
    long long m_nCompactAt;
    // A failed write is reported once, until one succeeds again.
    bool m_bWriteFailed = false;
};
