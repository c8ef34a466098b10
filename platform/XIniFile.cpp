#include "XIniFile.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProgramLocation.h"
#include "SecureWipe.h"
#include "Trace.h"
#include "XIniSyntax.h"

namespace {

XStringA Trimmed(const XStringA& line)
{
    XStringA result = line;
    result.Trim();
    return result;
}

bool IsBlank(const XStringA& line)
{
    return Trimmed(line).IsEmpty();
}

// Splits the text after every CR and every LF, each line keeping the break that ended it, and drops
// the lines that are a lone LF: a CR LF file gives one line per line ending in its CR (a blank line
// is "\r"), while the blank lines of a bare LF file are lost. The last line has no break and may be
// empty.
std::vector<XStringA> SplitLines(const char* text, int length)
{
    std::vector<XStringA> lines;
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (!(i == start && text[i] == '\n')) {
            XStringA line;
            line.Append(text + start, i + 1 - start);
            lines.push_back(std::move(line));
        }
        start = i + 1;
    }
    XStringA last;
    last.Append(text + start, length - start);
    lines.push_back(std::move(last));
    return lines;
}

// A name that reads back as written: no line break anywhere, no "]" in a section name, and a key
// without "=" that does not make its line a comment.
bool IsWritable(const XStringA& section, const XStringA& key, const XStringA& value)
{
    for (const XStringA* text : {&section, &key, &value}) {
        if (text->Find("\r") >= 0 || text->Find("\n") >= 0) return false;
    }
    return section.Find("]") < 0 && key.Find("=") < 0 && !IsIniComment(Trimmed(key));
}

// The file a save replaces: the target of a symbolic link, so that the link stays a link.
XStringA TargetOf(const XStringA& path)
{
    struct stat info;
    if (::lstat(path.GetBuffer(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.GetBuffer(), nullptr);
    if (resolved == nullptr) return path;
    XStringA target(resolved);
    std::free(resolved);
    return target;
}

bool WriteAll(int fd, const char* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// The folder a path names a file in: "/" for a file in the root, "." for a bare name.
XStringA FolderOf(const XStringA& path)
{
    const int slash = path.ReverseFind("/");
    return slash > 0 ? path.Left(slash) : XStringA(slash == 0 ? "/" : ".");
}

bool SyncFolderOf(const XStringA& path)
{
    const int fd = ::open(FolderOf(path).GetBuffer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The name of the new file written beside a file of that name, before mkostemp fills in its last six
// characters.
XStringA NewFilePattern(const XStringA& name)
{
    return "." + name + ".XXXXXX";
}

// Whether an entry of the folder is such a new file: the pattern with six letters or digits.
bool IsLeftNewFile(const std::string& entry, const XStringA& name)
{
    const std::string prefix = std::string(".") + name.GetBuffer() + ".";
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Writes text to a new file beside path, flushes it to the disk with the old file's permissions, puts
// it in the old file's place and flushes the folder. On any failure the sibling is removed, path is as
// it was and the reason goes to *pError when given.
bool ReplaceFileContents(const XStringA& path, const XStringA& text, XStringA* pError = nullptr)
{
    const int slash = path.ReverseFind("/");
    const XStringA name = slash >= 0 ? path.Mid(slash + 1) : path;
    const XStringA pattern = (slash >= 0 ? path.Left(slash + 1) : XStringA()) + NewFilePattern(name);
    std::vector<char> temporary(pattern.GetBuffer(), pattern.GetBuffer() + pattern.GetLength() + 1);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        TRACE_ERROR("XIniFile::Save", "cannot write beside %@ : %d (%s)", path, error, std::strerror(error));
        if (pError != nullptr) pError->Format("cannot write beside %@: %s", path, std::strerror(error));
        return false;
    }
    struct stat info;
    bool written = true;
    if (::stat(path.GetBuffer(), &info) == 0) {
        // Only a superuser can give the new file the old one's owner, and must, so as not to take a
        // user's file over; for anyone else the refusal is expected.
        if (::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) written = false;
        written = written && ::fchmod(fd, info.st_mode & 07777) == 0;
    }
    written = written && WriteAll(fd, text.GetBuffer(), static_cast<std::size_t>(text.GetLength()));
    written = written && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.data(), path.GetBuffer()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.data());
        TRACE_ERROR("XIniFile::Save", "writing %@ failed : %d (%s)", path, error, std::strerror(error));
        if (pError != nullptr) pError->Format("cannot write %@: %s", path, std::strerror(error));
        return false;
    }
    // The new name is in place; a folder that cannot be flushed only risks the rename on a crash.
    if (!SyncFolderOf(path))
        TRACE_ERROR("XIniFile::Save", "flushing the folder of %@ failed : %d (%s)", path, errno,
                    std::strerror(errno));
    return true;
}

}  // namespace

XIniFile::XIniFile() = default;

XIniFile::~XIniFile()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (m_bLoaded && m_bDirty) Save();
}

bool XIniFile::Open(const XStringA& fileName)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (fileName.IsEmpty()) {
        Forget();
        m_strPath.Empty();
        return false;
    }
    const XStringA folder = GetProgramFolder();
    return OpenPath(folder.IsEmpty() ? "/" + fileName : folder + "/" + fileName);
}

bool XIniFile::OpenPath(const XStringA& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    // A store opened again on a missing file must not keep the old file's lines, or a later Save
    // would create the missing file from them.
    Forget();
    m_strPath = path;
    if (!path.IsEmpty() && FileExists(path, false)) Load();
    return m_bLoaded;
}

bool XIniFile::Load()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (m_strPath.IsEmpty()) return false;
    Forget();
    if (!FileExists(m_strPath, false)) return false;
    const int size = ReadWholeFile(m_strPath, nullptr, 0);
    if (size > kMaxFileSize) {
        TRACE_ERROR("XIniFile::Load", "%@ is too large : %d bytes", m_strPath, size);
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size) + 1]);
    const int read = size > 0 ? ReadWholeFile(m_strPath, buffer.get(), size) : 0;
    // Reading stops at the first NUL byte.
    const int length = static_cast<int>(::strnlen(buffer.get(), static_cast<std::size_t>(std::max(read, 0))));
    std::vector<XStringA> tokens = SplitLines(buffer.get(), length);
    SecureWipe(buffer.get(), static_cast<std::size_t>(size) + 1);

    while (!tokens.empty() && IsBlank(tokens.back())) tokens.pop_back();
    // SplitLines leaves the break on every line but the last of the text.
    m_bLastLineCut = !tokens.empty() && !tokens.back().EndsWith("\r") && !tokens.back().EndsWith("\n");
    m_bLoaded = true;
    Parse(tokens);
    return true;
}

void XIniFile::Forget()
{
    m_sections.clear();
    m_sectionNames.clear();
    m_lines.clear();
    m_bLoaded = false;
    m_bDirty = false;
    m_bLastLineCut = false;
}

void XIniFile::Parse(std::vector<XStringA>& tokens)
{
    // Classifies every token first; a section runs from its header to the next header. A section
    // whose name came before takes the later bodies in after its first one, and their headers go.
    const int count = static_cast<int>(tokens.size());
    std::vector<IniLineKind> kinds(tokens.size(), IniLineKind::Other);
    std::vector<int> headers;
    std::map<XStringA, std::vector<int>> headersByName;
    std::vector<XStringA> order;
    for (int i = 0; i < count; ++i) {
        const XStringA trimmed = Trimmed(tokens[i]);
        kinds[i] = ClassifyIniLine(trimmed, !headers.empty());
        if (kinds[i] != IniLineKind::Header) continue;
        XStringA name;
        GetIniHeaderName(trimmed, name);
        auto& list = headersByName[name];
        if (list.empty()) order.push_back(name);
        list.push_back(i);
        headers.push_back(i);
    }
    const int firstHeader = headers.empty() ? count : headers.front();
    for (int i = 0; i < firstHeader; ++i) m_lines.push_back(std::move(tokens[i]));

    for (const XStringA& name : order) {
        IniSection& record = m_sections[name];
        record.name = name;
        m_sectionNames.push_back(name);
        const std::vector<int>& own = headersByName[name];
        m_lines.push_back(std::move(tokens[own.front()]));
        for (int header : own) {
            auto next = std::upper_bound(headers.begin(), headers.end(), header);
            const int end = next == headers.end() ? count : *next;
            for (int i = header + 1; i < end; ++i) {
                XStringA key;
                XStringA value;
                if (kinds[i] == IniLineKind::Key && SplitIniKeyLine(tokens[i], key, value)) {
                    record.keys.push_back(key);
                    record.values.push_back(value);
                }
                m_lines.push_back(std::move(tokens[i]));
            }
        }
    }
}

XStringAList XIniFile::GetSectionNames() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    XStringAList names;
    for (const XStringA& name : m_sectionNames) names.Add(name);
    return names;
}

bool XIniFile::GetSection(const XStringA& section, IniSection& output) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    const IniSection* record = m_bLoaded ? FindSection(section) : nullptr;
    if (record == nullptr) return false;
    output = *record;
    return true;
}

const IniSection* XIniFile::FindSection(const XStringA& section) const
{
    auto it = m_sections.find(section);
    return it == m_sections.end() ? nullptr : &it->second;
}

bool XIniFile::GetValue(const XStringA& section, const XStringA& key, const XStringA& defaultValue,
                        XStringA& output) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    output = defaultValue;
    const IniSection* record = m_bLoaded ? FindSection(section) : nullptr;
    if (record == nullptr) return false;
    auto it = std::find(record->keys.begin(), record->keys.end(), key);
    if (it == record->keys.end()) return false;
    output = record->values[static_cast<std::size_t>(it - record->keys.begin())];
    return true;
}

int XIniFile::FindKeyLine(const XStringA& section, const XStringA& key) const
{
    int header = 0;
    int next = 0;
    if (!m_bLoaded || !FindSectionLines(section, header, next)) return -1;
    for (int i = header + 1; i < next; ++i) {
        XStringA lineKey;
        XStringA value;
        if (ClassifyIniLine(Trimmed(m_lines[i]), true) != IniLineKind::Key) continue;
        if (SplitIniKeyLine(m_lines[i], lineKey, value) && lineKey == key) return i;
    }
    return -1;
}

bool XIniFile::GetRawValue(const XStringA& section, const XStringA& key, XStringA& output) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    output = XStringA();
    const int index = FindKeyLine(section, key);
    if (index < 0) return false;
    const XStringA& line = m_lines[static_cast<std::size_t>(index)];
    output = Trimmed(line.Extract(line.Find("=") + 1));
    return true;
}

bool XIniFile::SetWholeValue(const XStringA& section, const XStringA& key, const XStringA& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (!SetString(section, key, value)) return false;
    const int index = FindKeyLine(section, key);
    if (index < 0) return true;
    XStringA& line = m_lines[static_cast<std::size_t>(index)];
    int end = line.GetLength();
    while (end > 0 && (line.GetBuffer()[end - 1] == '\r' || line.GetBuffer()[end - 1] == '\n')) --end;
    line = line.Left(line.Find("=") + 1) + QuoteIniValue(value) + line.Extract(end);
    return true;
}

XStringA XIniFile::GetString(const XStringA& section, const XStringA& key, const XStringA& defaultValue) const
{
    XStringA value;
    return GetValue(section, key, defaultValue, value) ? UnquoteIniValue(value) : defaultValue;
}

bool XIniFile::GetInt(const XStringA& section, const XStringA& key, int& output) const
{
    XStringA value;
    if (!GetValue(section, key, "", value) || !value.IsNumber()) return false;
    output = value.ToInt();
    return true;
}

bool XIniFile::GetBool(const XStringA& section, const XStringA& key, bool& output) const
{
    XStringA value;
    if (!GetValue(section, key, "", value)) return false;
    output = value.ToBool();
    return true;
}

bool XIniFile::SetString(const XStringA& section, const XStringA& key, const XStringA& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (!m_bLoaded) return false;
    if (!IsWritable(section, key, value)) {
        TRACE_ERROR("XIniFile::SetString", "refused [%@] %@ : not writable as one line", section, key);
        return false;
    }
    auto it = m_sections.find(section);
    if (it == m_sections.end()) {
        AddSection(section, key, value);
    } else {
        IniSection& record = it->second;
        auto found = std::find(record.keys.begin(), record.keys.end(), key);
        if (found == record.keys.end())
            AddKey(record, key, value);
        else
            ChangeKey(record, static_cast<int>(found - record.keys.begin()), value);
    }
    m_bDirty = true;
    return true;
}

bool XIniFile::SetInt(const XStringA& section, const XStringA& key, int value)
{
    XStringA text;
    text.Format("%d", value);
    return SetString(section, key, text);
}

std::vector<int> XIniFile::FindHeaderLines() const
{
    std::vector<int> headers;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        if (ClassifyIniLine(Trimmed(m_lines[i]), !headers.empty()) == IniLineKind::Header)
            headers.push_back(i);
    }
    return headers;
}

bool XIniFile::FindSectionLines(const XStringA& section, int& header, int& next) const
{
    const std::vector<int> headers = FindHeaderLines();
    for (std::size_t k = 0; k < headers.size(); ++k) {
        XStringA name;
        GetIniHeaderName(Trimmed(m_lines[headers[k]]), name);
        if (name == section) {
            header = headers[k];
            next = k + 1 < headers.size() ? headers[k + 1] : static_cast<int>(m_lines.size());
            return true;
        }
    }
    return false;
}

void XIniFile::AddSection(const XStringA& section, const XStringA& key, const XStringA& value)
{
    m_sectionNames.push_back(section);
    IniSection& record = m_sections[section];
    record.name = section;
    record.keys.push_back(key);
    record.values.push_back(value);
    if (!m_lines.empty() && !IsBlank(m_lines.back())) m_lines.push_back("\r\n");
    m_lines.push_back("[" + section + "]");
    m_lines.push_back(key + "=" + QuoteIniValue(value));
}

void XIniFile::AddKey(IniSection& record, const XStringA& key, const XStringA& value)
{
    record.keys.push_back(key);
    record.values.push_back(value);
    int header = 0;
    int next = 0;
    if (!FindSectionLines(record.name, header, next)) return;
    // The new line goes before a blank line that ends the section, else after its last line; the last
    // section gets an empty last line to go before.
    if (next == static_cast<int>(m_lines.size())) m_lines.push_back("");
    const int last = next == static_cast<int>(m_lines.size()) - 1 ? next : next - 1;
    const int at = IsBlank(m_lines[last]) ? last : last + 1;
    m_lines.insert(m_lines.begin() + at, key + "=" + QuoteIniValue(value));
}

void XIniFile::ChangeKey(IniSection& record, int index, const XStringA& value)
{
    record.values[static_cast<std::size_t>(index)] = value;
    int header = 0;
    int next = 0;
    if (!FindSectionLines(record.name, header, next)) return;
    const XStringA& key = record.keys[static_cast<std::size_t>(index)];
    for (int i = header + 1; i < next; ++i) {
        XStringA lineKey;
        XStringA oldValue;
        if (ClassifyIniLine(Trimmed(m_lines[i]), true) != IniLineKind::Key) continue;
        if (!SplitIniKeyLine(m_lines[i], lineKey, oldValue) || !(lineKey == key)) continue;
        // The old value's text in the line is replaced, so spacing and an inline comment stay. An
        // empty value is filled in right after the "=".
        int start = 0;
        int length = 0;
        FindIniValueSpan(m_lines[i], start, length);
        XStringA& line = m_lines[i];
        line = line.Left(start) + QuoteIniValue(value) + line.Extract(start + length);
        return;
    }
}

bool XIniFile::RemoveSection(const XStringA& section)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (!m_bLoaded || m_sections.erase(section) == 0) return false;
    m_sectionNames.erase(std::find(m_sectionNames.begin(), m_sectionNames.end(), section));
    int header = 0;
    int next = 0;
    if (FindSectionLines(section, header, next)) {
        // The blank line that separates the section from the next one stays; any other last line
        // goes too, since it would be read as part of the section before.
        int end = next;
        if (next < static_cast<int>(m_lines.size()) && next - 1 > header && IsBlank(m_lines[next - 1])) --end;
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
    }
    m_bDirty = true;
    return true;
}

bool XIniFile::Save()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    if (!m_bLoaded) return false;
    if (!m_bDirty) return true;
    while (!m_lines.empty() && IsBlank(m_lines.back())) m_lines.pop_back();
    if (!WriteLines()) return false;
    m_bDirty = false;
    return true;
}

bool XIniFile::WriteLines()
{
    XStringA text;
    for (const XStringA& line : m_lines) {
        if (line.IsEmpty()) continue;
        XStringA trimmed = line;
        trimmed.TrimRight();
        text.Append(trimmed);
        text.Append("\r\n");
    }
    // The whole file goes to a sibling first and replaces the old one only once it is on the disk, so a
    // crash or a full disk half-way leaves the old file whole.
    return ReplaceFileContents(TargetOf(m_strPath), text);
}

bool XIniFile::WriteWholeFile(const XStringA& path, const XStringA& text, XStringA& error)
{
    return ReplaceFileContents(TargetOf(path), text, &error);
}

int XIniFile::RemoveLeftNewFiles(const XStringA& path)
{
    const int slash = path.ReverseFind("/");
    const XStringA name = slash >= 0 ? path.Mid(slash + 1) : path;
    int removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(FolderOf(path).GetBuffer(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string entry = it->path().filename().string();
        std::error_code kind;
        if (!IsLeftNewFile(entry, name) || !it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        if (::unlink(it->path().c_str()) == 0) {
            ++removed;
            TRACE("XIniFile::RemoveLeftNewFiles", "removed %s, left by a start or save that did not finish",
                  entry.c_str());
        }
    }
    return removed;
}

bool XIniFile::FindStrayLine(XStringA& line) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    bool insideSection = false;
    for (const XStringA& text : m_lines) {
        const XStringA trimmed = Trimmed(text);
        const IniLineKind kind = ClassifyIniLine(trimmed, insideSection);
        if (kind == IniLineKind::Other) {
            line = trimmed;
            return true;
        }
        insideSection = insideSection || kind == IniLineKind::Header;
    }
    return false;
}

bool XIniFile::HasCutLastLine() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    return m_bLastLineCut;
}

bool XIniFile::WatchFolder(WatcherCallback callback, void* context)
{
    // Editors write a file in place or write a new one and rename it over the old; either ends in one
    // of these events, while a program writing continuously beside it (a record file) raises none.
    constexpr std::uint32_t kFinishedChanges =
        IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO;
    return Register(FolderOf(GetPath()), callback, context, kFinishedChanges);
}

void XIniFile::StopWatchingFolder()
{
    Unregister(FolderOf(GetPath()));
}

bool XIniFile::IsLoaded() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    return m_bLoaded;
}

bool XIniFile::IsDirty() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    return m_bDirty;
}

XStringA XIniFile::GetPath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutexIni);
    return m_strPath;
}
