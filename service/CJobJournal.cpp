#include "CJobJournal.h"

#include <charconv>

#include "RegularFile.h"
#include "SecureWipe.h"
#include "Trace.h"

namespace {

// The longest line a record can take: an identifier, a request number and a printer name.
constexpr std::size_t kMaxLine = 512;
constexpr std::size_t kMaxResponseId = 32;
constexpr std::size_t kMaxPrinter = 256;
// Rewritten when the file holds this many times the unfinished jobs' lines.
constexpr long long kCompactRatio = 4;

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
    if (!m_file.Open(path, error)) return false;
    std::vector<unsigned char> bytes;
    XStringA readError;
    if (ReadRegularFile(path, kMaxReadBytes, bytes, readError)) {
        unfinished =
            ReadUnfinished(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } else {
        TRACE_ERROR("CJobJournal::Open", "the jobs of %@ are not read: %@", path, readError);
    }
    SecureWipe(bytes.data(), bytes.size());
    // The jobs found are answered in this run; the next one starts from what this run journals.
    return m_file.Replace(XStringA(), error);
}

std::vector<CJobJournal::Entry> CJobJournal::ReadUnfinished(std::string_view text)
{
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> index;  // response identifier to place in entries
    std::vector<bool> finished;
    // A last line without its line end was cut by the end of the process: it is not read.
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

void CJobJournal::Accepted(const XStringA& printer, const XStringA& requestIdText, const XStringA& responseId)
{
    std::string line("A ");
    line.append(responseId.GetBuffer()).append(" ").append(requestIdText.GetBuffer()).append(" ");
    line.append(printer.GetBuffer()).append("\n");
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    if (!m_file.IsOpen()) return;
    Write(line);
    m_nOpenBytes += static_cast<long long>(line.size());
    m_mapOpen[responseId.GetBuffer()] = OpenJob{std::move(line), false};
    CompactWhenLarge();
}

void CJobJournal::Started(const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    const auto it = m_mapOpen.find(responseId.GetBuffer());
    if (it == m_mapOpen.end() || it->second.bStarted) return;
    const std::string line = MakeLine('S', it->first);
    Write(line);
    it->second.bStarted = true;
    m_nOpenBytes += static_cast<long long>(line.size());
}

void CJobJournal::Finished(const XStringA& responseId)
{
    std::lock_guard<std::mutex> lock(m_mutexJournal);
    const auto it = m_mapOpen.find(responseId.GetBuffer());
    if (it == m_mapOpen.end()) return;
    const std::string line = MakeLine('F', it->first);
    Write(line);
    m_nOpenBytes -= static_cast<long long>(it->second.strAccepted.size());
    if (it->second.bStarted) m_nOpenBytes -= static_cast<long long>(line.size());
    m_mapOpen.erase(it);
    CompactWhenLarge();
}

void CJobJournal::Write(const std::string& line)
{
    XStringA error;
    if (m_file.Append(line.data(), line.size(), error)) {
        m_bWriteFailed = false;
        return;
    }
    if (!m_bWriteFailed)
        TRACE_ERROR("CJobJournal::Write", "jobs are not journaled until the file takes them again: %@",
                    error);
    m_bWriteFailed = true;
}

void CJobJournal::CompactWhenLarge()
{
    const long long size = m_file.GetSize();
    if (size < m_nCompactAt || size < kCompactRatio * m_nOpenBytes) return;
    std::string text;
    text.reserve(static_cast<std::size_t>(m_nOpenBytes));
    for (const auto& [responseId, job] : m_mapOpen) {
        text += job.strAccepted;
        if (job.bStarted) text += MakeLine('S', responseId);
    }
    XStringA error;
    if (m_file.Replace(XStringA(text.c_str()), error)) {
        m_nCompactAt = m_nCompactBytes;
        return;
    }
    // Not tried again on every job: only once the file has doubled.
    m_nCompactAt = 2 * size;
    TRACE_ERROR("CJobJournal::CompactWhenLarge", "the journal grows on: %@", error);
}
