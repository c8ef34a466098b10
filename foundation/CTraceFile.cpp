#include "CTraceFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::size_t kKeptQueueCapacity = 1024 * 1024;

// The size of the file at the path, or -1 when there is none.
std::intmax_t SizeAt(const XStringA& path)
{
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(path.GetBuffer(), missing);
    return missing ? -1 : static_cast<std::intmax_t>(size);
}

}  // namespace

bool CTraceFile::Open(const XStringA& path)
{
    Close();
    // Unbuffered, so that each line goes out with the one write that keeps it whole between threads
    // and processes appending to the same file.
    m_file.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    m_file.open(path.GetBuffer(), std::ios::binary | std::ios::app);
    if (!m_file.is_open()) {
        NoteError(path, errno);
        m_file.clear();
        return false;
    }
    m_strPath = path;
    m_tChecked = TimePoint::min();
    const std::intmax_t size = SizeAt(path);
    m_nSize = size < 0 ? 0 : static_cast<std::uintmax_t>(size);
    return true;
}

void CTraceFile::Close()
{
    Flush();
    if (m_file.is_open()) m_file.close();
    m_file.clear();
    m_strPath.Empty();
    m_nSize = 0;
    m_tChecked = TimePoint::min();
}

bool CTraceFile::IsStillAtPath(TimePoint now)
{
    if (!m_file.is_open()) return false;
    // A clock set back counts as time gone by.
    if (now >= m_tChecked && now < m_tChecked + kCheckInterval) return true;
    const std::intmax_t size = SizeAt(m_strPath);
    if (size < 0 || static_cast<std::uintmax_t>(size) != m_nSize) return false;
    m_tChecked = now;
    return true;
}

void CTraceFile::Queue(const void* bytes, int length)
{
    if (!m_file.is_open() || length <= 0) return;
    m_strQueued.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

void CTraceFile::Flush()
{
    if (m_strQueued.empty()) return;
    WriteOut(m_strQueued.data(), m_strQueued.size());
    m_strQueued.clear();
    // A burst's worth is kept for the next one; more is given back.
    if (m_strQueued.capacity() > kKeptQueueCapacity) m_strQueued.shrink_to_fit();
}

void CTraceFile::Append(const void* bytes, int length)
{
    Flush();
    if (length > 0) WriteOut(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

void CTraceFile::WriteOut(const char* bytes, std::size_t length)
{
    if (!m_file.is_open()) return;
    // The stream writes unbuffered, so errno is the failed write's own.
    errno = 0;
    m_file.write(bytes, static_cast<std::streamsize>(length));
    if (!m_file) {
        NoteError(m_strPath, errno);
        m_strQueued.clear();
        Close();
        return;
    }
    m_nSize += length;
}

void CTraceFile::NoteError(const XStringA& path, int error)
{
    m_strError.Format("%@: %s", path, error != 0 ? std::strerror(error) : "write failed");
}

XStringA CTraceFile::TakeError()
{
    const XStringA error = m_strError;
    m_strError.Empty();
    return error;
}
