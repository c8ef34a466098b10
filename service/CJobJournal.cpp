#include "CJobJournal.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "FolderFiles.h"
#include "HomeFolder.h"
#include "RegularFile.h"
#include "SecureWipe.h"
#include "Trace.h"

namespace {

// The longest line a record can take: an identifier, a request number and a printer name.
constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kMaxResponseId = 32;
constexpr std::size_t kMaxPrinter = 256;
// A file made again gets room for this many times the unfinished jobs' lines.
constexpr std::size_t kRoomRatio = 4;
// A kept body is at most a request body: 64 MiB.
constexpr long long kMaxBodyBytes = 64LL << 20;
// The most kept bodies looked at: the jobs of a few full printer queues.
constexpr int kMaxBodyFiles = 1 << 20;

bool IsResponseId(std::string_view text)
{
    if (text.empty() || text.size() > kMaxResponseId) return false;
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

bool IsPrinterName(std::string_view text)
{
    if (text.empty() || text.size() > kMaxPrinter) return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

// The text up to the next space, taken off the front of rest.
std::string_view TakeWord(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

// "A <response id> <request id> <printer>": the accepted job, or false when the line is not one.
bool ParseAccepted(std::string_view rest, CJobJournal::Entry& entry)
{
    const std::string_view responseId = TakeWord(rest);
    const std::string_view requestId = TakeWord(rest);
    int number = 0;
    const auto [end, problem] =
        std::from_chars(requestId.data(), requestId.data() + requestId.size(), number);
    if (!IsResponseId(responseId) || requestId.empty() || problem != std::errc() ||
        end != requestId.data() + requestId.size() || !IsPrinterName(rest))
        return false;
    entry.strResponseId = std::string(responseId).c_str();
    entry.nRequestId = number;
    entry.strPrinter = std::string(rest).c_str();
    return true;
}

std::string MakeLine(char kind, std::string_view responseId)
{
    std::string line(1, kind);
    line += ' ';
    line += responseId;
    line += '\n';
    return line;
}

}  // namespace

bool CJobJournal::Open(const XStringA& path, std::vector<Entry>& unfinished, XStringA& error)
{
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    unfinished.clear();
    m_mapOpen.clear();
    m_nOpenBytes = 0;
    std::vector<unsigned char> bytes;
    XStringA readError;
    if (ReadRegularFile(path, static_cast<long long>(kMaxRoomBytes), bytes, readError)) {
        unfinished =
            ReadUnfinished(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        // Also the first start, with no journal yet.
        TRACE("CJobJournal::Open", "no jobs read: %@", readError);
    }
    SecureWipe(bytes.data(), bytes.size());
    // The jobs found are answered in this run; the next one starts from what this run journals.
    m_strPath = path;
    return m_log.Create(path, XStringA(), m_nRoomBytes, error);
}

std::vector<CJobJournal::Entry> CJobJournal::ReadUnfinished(std::string_view text)
{
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;  // response identifier to place in entries
    std::vector<bool> finished;
    // A last line without its line end was cut by the end of the process, and the unused room after the
    // lines reads as zero bytes: neither is read.
    for (std::size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
        const std::string_view line = text.substr(at, end - at);
        if (line.size() < 3 || line.size() > kMaxLine || line[1] != ' ') continue;
        const std::string_view rest = line.substr(2);
        if (line[0] == 'A') {
            Entry entry;
            if (!ParseAccepted(rest, entry)) continue;
            index[entry.strResponseId.GetBuffer()] = entries.size();
            entries.push_back(std::move(entry));
            finished.push_back(false);
            continue;
        }
        const auto it = index.find(std::string(rest));
        if (it == index.end()) continue;
        if (line[0] == 'S') entries[it->second].bStarted = true;
        if (line[0] == 'F') finished[it->second] = true;
    }
    std::vector<Entry> unfinished;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!finished[i]) unfinished.push_back(std::move(entries[i]));
    }
    return unfinished;
}

bool CJobJournal::UseBodyFolder(const XStringA& folder, bool keep, XStringA& error)
{
    m_strBodyFolder = folder;
    m_bKeepBodies = keep && MakeFolder(folder, error);
    return m_bKeepBodies || !keep;
}

bool CJobJournal::TakeBody(Entry& entry) const
{
    std::vector<unsigned char> bytes;
    XStringA error;
    if (!ReadRegularFile(BodyPath(entry.strResponseId), kMaxBodyBytes, bytes, error)) return false;
    auto text = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(text.get(), bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    entry.strBody = XStringA::Adopt(std::move(text), static_cast<int>(bytes.size()));
    SecureWipe(bytes.data(), bytes.size());
    return true;
}

void CJobJournal::DropOldBodies() const
{
    for (const XStringA& name : ListFileNames(m_strBodyFolder, kMaxBodyFiles))
        RemoveFileAt(m_strBodyFolder + "/" + name);
}

void CJobJournal::Accepted(const XStringA& printer, const XStringA& requestIdText, const XStringA& responseId,
                           const XStringA* body)
{
    XStringA error;
    if (m_bKeepBodies && body != nullptr &&
        !WriteWholeFileNow(BodyPath(responseId), body->GetBuffer(), body->GetLength(), error))
        TRACE_ERROR("CJobJournal::Accepted", "the job %@ cannot be printed again: %@", responseId, error);
    std::string line("A ");
    line.append(responseId.GetBuffer()).append(" ").append(requestIdText.GetBuffer()).append(" ");
    line.append(printer.GetBuffer()).append("\n");
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    if (m_strPath.IsEmpty()) return;
    Write(line);
    m_nOpenBytes += line.size();
    m_mapOpen[responseId.GetBuffer()] = OpenJob{std::move(line), false};
}

void CJobJournal::Started(const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    const auto it = m_mapOpen.find(responseId.GetBuffer());
    if (it == m_mapOpen.end() || it->second.bStarted) return;
    const std::string line = MakeLine('S', it->first);
    Write(line);
    it->second.bStarted = true;
    m_nOpenBytes += line.size();
}

void CJobJournal::Finished(const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    const auto it = m_mapOpen.find(responseId.GetBuffer());
    if (it == m_mapOpen.end()) return;
    const std::string line = MakeLine('F', it->first);
    Write(line);
    m_nOpenBytes -= it->second.strAccepted.size();
    if (it->second.bStarted) m_nOpenBytes -= line.size();
    m_mapOpen.erase(it);
    if (m_bKeepBodies) RemoveFileAt(BodyPath(responseId));
}

void CJobJournal::Write(const std::string& line)
{
    // A full room is made again with the unfinished jobs alone, and the line goes after them.
    if (m_log.Append(line.data(), line.size()) || (Rewrite() && m_log.Append(line.data(), line.size()))) {
        m_bWriteFailed = false;
        return;
    }
    if (!m_bWriteFailed)
        TRACE_ERROR("CJobJournal::Write", "jobs are not journaled until the journal takes them again");
    m_bWriteFailed = true;
}

bool CJobJournal::Rewrite()
{
    std::string text;
    text.reserve(m_nOpenBytes);
    for (const auto& [responseId, job] : m_mapOpen) {
        text += job.strAccepted;
        if (job.bStarted) text += MakeLine('S', responseId);
    }
    std::size_t room = kRoomRatio * m_nOpenBytes;
    if (room < m_nRoomBytes) room = m_nRoomBytes;
    if (room > kMaxRoomBytes) room = kMaxRoomBytes;
    XStringA error;
    if (m_log.Create(m_strPath, XStringA(text.c_str()), room, error)) return true;
    if (!m_bWriteFailed) TRACE_ERROR("CJobJournal::Rewrite", "%@", error);
    return false;
}
