/*
 * Prunes a folder by age and total size in one pass. Prune has ListTraceFiles gather the
 * candidates, sorted by last write, together with a byte total, then deletes from the front until
 * neither limit calls for more. Kept files count towards that total but are never candidates.
 * IsTraceFileName is the only filter on names, so it decides what can be deleted. A file that
 * cannot be removed is passed over.
 */
#include "CTraceRetention.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TraceFile
{
    fs::path path;
    std::chrono::system_clock::time_point tWritten;
    std::uintmax_t nSize = 0;
};

bool AreDigits(const char* text, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The folder's trace files other than those kept, oldest first, and the size of all its trace files.
std::vector<TraceFile> ListTraceFiles(const XStringA& folder, const std::set<XStringA>& keep,
                                      std::uintmax_t& totalSize)
{
    std::vector<TraceFile> files;
    totalSize = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder.GetBuffer(), error), end; !error && it != end;
         it.increment(error)) {
        // Separate from error, so one unreadable entry does not end the loop.
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const XStringA name = it->path().filename().c_str();
        if (!CTraceRetention::IsTraceFileName(name)) continue;
        const std::uintmax_t size = it->file_size(entryError);
        const fs::file_time_type written = it->last_write_time(entryError);
        if (entryError) continue;
        totalSize += size;
        if (keep.count(name) != 0) continue;
        files.push_back(TraceFile{it->path(), std::chrono::file_clock::to_sys(written), size});
    }
    std::sort(files.begin(), files.end(),
              [](const TraceFile& a, const TraceFile& b) { return a.tWritten < b.tWritten; });
    return files;
}

}  // namespace

void CTraceRetention::SetLimits(int maxAgeDays, int maxSizeMB)
{
    // A negative limit becomes 0, which turns it off.
    m_nMaxAgeDays = std::max(maxAgeDays, 0);
    m_nMaxSizeMB = std::max(maxSizeMB, 0);
}

int CTraceRetention::Prune(const XStringA& folder, const std::set<XStringA>& keep,
                           std::chrono::system_clock::time_point now) const
{
    if (m_nMaxAgeDays == 0 && m_nMaxSizeMB == 0) return 0;
    std::uintmax_t totalSize = 0;
    const std::vector<TraceFile> files = ListTraceFiles(folder, keep, totalSize);
    const auto oldest = now - std::chrono::hours(24) * m_nMaxAgeDays;
    // Widened before multiplying, since 2048 MB is already 2147483648 bytes, one more than a
    // 32-bit int holds.
    const std::uintmax_t maxBytes = static_cast<std::uintmax_t>(m_nMaxSizeMB) * 1024 * 1024;
    int removed = 0;
    // Oldest first: the files past the age go, then as many more as bring the total within the size.
    for (const TraceFile& file : files) {
        const bool tooOld = m_nMaxAgeDays != 0 && file.tWritten < oldest;
        const bool tooMuch = m_nMaxSizeMB != 0 && totalSize > maxBytes;
        // Later files are no older and the total stays as it is, so none of them can qualify
        // either.
        if (!tooOld && !tooMuch) break;
        std::error_code error;
        // A failed removal leaves the total unchanged, so the next file is tried instead.
        if (!fs::remove(file.path, error)) continue;
        totalSize -= std::min(totalSize, file.nSize);
        ++removed;
    }
    return removed;
}

bool CTraceRetention::IsTraceFileName(const XStringA& name)
{
    // "<base>_MMDD_HHMM" and ".log" or ".bin", the base not empty.
    constexpr int kStampLength = 10;  // "_MMDD_HHMM"
    constexpr int kExtensionLength = 4;
    const int length = name.GetLength();
    // Keeps stamp inside the buffer: the shortest match, such as "a_0102_0304.log", has 15
    // characters and its stamp starts at index 1.
    if (length < 1 + kStampLength + kExtensionLength) return false;
    if (!name.EndsWith(".log") && !name.EndsWith(".bin")) return false;
    const char* stamp = name.GetBuffer() + length - kExtensionLength - kStampLength;
    return stamp[0] == '_' && AreDigits(stamp + 1, 4) && stamp[5] == '_' && AreDigits(stamp + 6, 4);
}
