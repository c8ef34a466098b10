// The journal of accepted print jobs, a file in the home folder: a line when a job is accepted (its
// response identifier, request identifier and printer), one when the printer starts on it and one when
// its result is final. A job accepted and not finished when the process died is found at the next
// start. Each line is copied into the file's memory map before the job's "ready" goes out (no system
// call: the system holds the line for the file even if the process dies next); when the file's room is
// full it is made again with the unfinished jobs alone, in room for four times as many. Job bodies are kept
// only when asked for (to print lost jobs again): one file per job in a folder of their own, written
// before the job's line and removed when it ends.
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

#include "CMappedLog.h"
#include "XStringA.h"

class CJobJournal
{
public:
    static constexpr const char* kFileName = "jobs.journal";
    // The file's room at first, and at most: the unfinished jobs of full printer queues fit. A larger file
    // is not read (a wrong file).
    static constexpr std::size_t kRoomBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMaxRoomBytes = std::size_t{256} << 20;

    // A job a previous run accepted and never finished.
    struct Entry
    {
        XStringA strResponseId;
        int nRequestId = 0;
        XStringA strPrinter;
        bool bStarted = false;  // the printer had started on it
        XStringA strBody;       // the job as posted, when TakeBody found it
    };

    // roomBytes replaces kRoomBytes; for tests.
    explicit CJobJournal(std::size_t roomBytes = kRoomBytes) : m_nRoomBytes(roomBytes) {}
    CJobJournal(const CJobJournal&) = delete;
    CJobJournal& operator=(const CJobJournal&) = delete;

    // Reads the journal at path (made when missing) into unfinished, oldest first, and starts it again
    // empty, so the jobs found are reported once. False, with the reason, when the file cannot be
    // written; nothing is journaled then.
    bool Open(const XStringA& path, std::vector<Entry>& unfinished, XStringA& error);
    // The unfinished jobs of a journal's text; lines that do not read as records (a line cut by a
    // crash, say) are skipped.
    static std::vector<Entry> ReadUnfinished(std::string_view text);

    // The folder of kept bodies; with keep, the body of every job accepted from now on is kept there.
    // False, with the reason, when keep is asked for and the folder cannot be made.
    // REQUIRES: called after Open, before the jobs come.
    bool UseBodyFolder(const XStringA& folder, bool keep, XStringA& error);
    // Reads the kept body of a job of the last run into the entry; false when there is none.
    bool TakeBody(Entry& entry) const;
    // Removes every body the last run kept (those taken included).
    void DropOldBodies() const;

    // The body, when given and bodies are kept, is written first.
    void Accepted(const XStringA& printer, const XStringA& requestIdText, const XStringA& responseId,
                  const XStringA* body = nullptr);
    void Started(const XStringA& responseId);
    void Finished(const XStringA& responseId);

private:
    struct OpenJob
    {
        std::string strAccepted;  // the job's line as written
        bool bStarted = false;
    };

    XStringA BodyPath(const XStringA& responseId) const { return m_strBodyFolder + "/" + responseId; }
    // REQUIRES: m_mutexJournal held.
    void Write(const std::string& line);
    // Makes the file again with the unfinished jobs' lines; false when it cannot be made.
    bool Rewrite();

    // Set before the jobs come, read after.
    XStringA m_strBodyFolder;
    bool m_bKeepBodies = false;

    std::mutex m_mutexJournal;
    XStringA m_strPath;
    CMappedLog m_log;
    const std::size_t m_nRoomBytes;
    // The jobs accepted and not finished, by response identifier, with the size of their lines.
    std::unordered_map<std::string, OpenJob> m_mapOpen;
    std::size_t m_nOpenBytes = 0;
    // A failed write is reported once, until one succeeds again.
    bool m_bWriteFailed = false;
};
