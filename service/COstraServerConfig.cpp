#include "COstraServerConfig.h"

#include <algorithm>

#include "CDeviceInfo.h"
#include "ProgramLocation.h"
#include "Trace.h"
#include "XIniSyntax.h"
#include "XServer.h"

namespace {

constexpr int kOptionCount = 3;

}  // namespace

bool COstraServerConfig::Load()
{
    XStringA fileName = kIniFileName;
    if (!FileExists(fileName, true) && FileExists(kOldIniFileName, true)) fileName = kOldIniFileName;
    const bool loaded = m_Ini.Open(fileName);

    // The settings live in "Tessaro" when the file has it, else in "OstraBrowser"; with neither, every
    // setting reads as its default.
    XStringA section;
    const XStringAList names = m_Ini.GetSectionNames();
    if (names.Find(kSettingsSection) >= 0)
        section = kSettingsSection;
    else if (names.Find(kOldSettingsSection) >= 0)
        section = kOldSettingsSection;
    {
        std::lock_guard<std::mutex> lock(m_mutexSection);
        m_strFileName = fileName;
        m_strSection = section;
    }
    if (!loaded)
        TRACE_ERROR("COstraServerConfig::Load", "no readable %@ in %@", fileName, GetProgramFolder());
    return loaded;
}

bool COstraServerConfig::IsLoaded() const
{
    return m_Ini.IsLoaded();
}

XStringA COstraServerConfig::GetFilePath() const
{
    return m_Ini.GetPath();
}

int COstraServerConfig::GetListenPort() const
{
    return GetInt("ListenPort", kDefaultListenPort);
}

bool COstraServerConfig::GetShowWindow() const
{
    return GetBool("ShowWindow", true);
}

bool COstraServerConfig::GetCheckDupReq() const
{
    return GetBool("CheckDupReq", false);
}

bool COstraServerConfig::GetDeviceLog() const
{
    return GetBool("DeviceLog", false);
}

bool COstraServerConfig::GetRestrictPublic() const
{
    return GetBool("RestrictPublic", true);
}

int COstraServerConfig::GetMaxConnections() const
{
    const int count = GetInt("MaxConnections", XServer::kDefaultMaxSession);
    if (count < 1) return XServer::kDefaultMaxSession;
    return count < kMaxMaxConnections ? count : kMaxMaxConnections;
}

int COstraServerConfig::GetKeepAliveSeconds() const
{
    const int seconds = GetInt("KeepAliveSeconds", kDefaultKeepAliveSeconds);
    if (seconds < 0) return kDefaultKeepAliveSeconds;
    return seconds < kMaxKeepAliveSeconds ? seconds : kMaxKeepAliveSeconds;
}

int COstraServerConfig::GetStatusPollSeconds() const
{
    const int seconds = GetInt("StatusPollSeconds", kDefaultStatusPollSeconds);
    if (seconds < 1) return kDefaultStatusPollSeconds;
    return seconds < kMaxStatusPollSeconds ? seconds : kMaxStatusPollSeconds;
}

XStringAList COstraServerConfig::GetAllowedOrigins() const
{
    // Origins are written with their "//", which elsewhere starts a comment.
    XStringA raw;
    if (!m_Ini.GetRawValue(GetSettingsSection(), "AllowedOrigins", raw)) return XStringAList();
    return ReadIniValueKeepingUrls(raw).Split(" \t", true, false);
}

bool COstraServerConfig::GetAllowFileCalls() const
{
    return GetBool("AllowFileCalls", true);
}

bool COstraServerConfig::GetPrintAfterFailedCall() const
{
    return GetBool("PrintAfterFailedCall", false);
}

int COstraServerConfig::GetDupReqWindow() const
{
    return std::clamp(GetInt("DupReqWindow", 0), 0, kMaxDupReqWindow);
}

int COstraServerConfig::GetKeepPrinterOpen() const
{
    return std::clamp(GetInt("KeepPrinterOpen", kDefaultKeepPrinterOpen), 0, kMaxKeepPrinterOpen);
}

CFileFolders COstraServerConfig::GetFileCallFolders() const
{
    XStringA text = m_Ini.GetString(GetSettingsSection(), "FileCallFolders", "");
    text.Trim();
    if (text.IsEmpty()) return CFileFolders::MakeDefault(GetProgramFolder());
    // A setting whose every name is left out allows no folder: it never widens to the default.
    XStringA skipped;
    CFileFolders folders = CFileFolders::Parse(text, skipped);
    if (!skipped.IsEmpty())
        TRACE_ERROR("COstraServerConfig::GetFileCallFolders", "not absolute, left out: %@", skipped);
    return folders;
}

bool COstraServerConfig::GetReprintLostJobs() const
{
    return GetBool("ReprintLostJobs", false);
}

XStringA COstraServerConfig::GetCodePage() const
{
    XStringA codePage = m_Ini.GetString(GetSettingsSection(), "CodePage", kDefaultCodePage);
    codePage.Trim();
    return codePage.IsEmpty() ? XStringA(kDefaultCodePage) : codePage;
}

int COstraServerConfig::GetLogMaxAgeDays() const
{
    const int days = GetInt("LogMaxAgeDays", kDefaultLogMaxAgeDays);
    return days >= 0 ? days : kDefaultLogMaxAgeDays;
}

int COstraServerConfig::GetLogMaxSizeMB() const
{
    const int megabytes = GetInt("LogMaxSizeMB", kDefaultLogMaxSizeMB);
    return megabytes >= 0 ? megabytes : kDefaultLogMaxSizeMB;
}

int COstraServerConfig::GetPreviewMaxDots() const
{
    const int dots = GetInt("PreviewMaxDots", kDefaultPreviewMaxDots);
    return dots > 0 ? dots : kDefaultPreviewMaxDots;
}

std::vector<std::pair<XStringA, XStringA>> COstraServerConfig::GetDeviceNodes() const
{
    std::vector<std::pair<XStringA, XStringA>> nodes;
    IniSection section;
    if (!m_Ini.GetSection(kDevicesSection, section)) return nodes;
    for (std::size_t i = 0; i < section.keys.size() && i < section.values.size(); ++i) {
        const XStringA node = m_Ini.GetString(kDevicesSection, section.keys[i], "");
        if (!section.keys[i].IsEmpty() && !node.IsEmpty()) nodes.emplace_back(section.keys[i], node);
    }
    return nodes;
}

bool COstraServerConfig::SetAllowedOrigins(const XStringAList& origins)
{
    XStringA text;
    for (int i = 0; i < origins.GetCount(); ++i) text.AppendFormat(i == 0 ? "%@" : " %@", origins.GetAt(i));
    return m_Ini.SetWholeValue(GetWritableSection(), "AllowedOrigins", text) && m_Ini.Save();
}

bool COstraServerConfig::SetListenPort(int port)
{
    return m_Ini.SetInt(GetWritableSection(), "ListenPort", port) && m_Ini.Save();
}

bool COstraServerConfig::SetOptions(const XStringA& text)
{
    const XStringAList pieces = text.Split("|", false, false);
    if (pieces.GetCount() < kOptionCount) return false;
    const XStringA section = GetWritableSection();
    bool written = m_Ini.SetString(section, "ShowWindow", pieces.GetAt(0));
    written = m_Ini.SetString(section, "DeviceLog", pieces.GetAt(1)) && written;
    written = m_Ini.SetString(section, "CheckDupReq", pieces.GetAt(2)) && written;
    return m_Ini.Save() && written;
}

XStringAList COstraServerConfig::GetDeviceNames() const
{
    XStringAList devices;
    const XStringAList names = m_Ini.GetSectionNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        const XStringA name = names.GetAt(i);
        if (IsPrinterSection(name)) devices.Add(name);
    }
    return devices;
}

XStringA COstraServerConfig::GetDeviceText(const XStringA& name) const
{
    int printerType = 0;
    int portType = 0;
    if (!m_Ini.GetInt(name, "PrinterType", printerType)) printerType = 0;
    if (!m_Ini.GetInt(name, "PortType", portType)) portType = 0;
    return CDeviceInfo::MakeDeviceText(name, printerType, m_Ini.GetString(name, "Physical", ""), portType,
                                       m_Ini.GetString(name, "PortName", ""));
}

bool COstraServerConfig::SaveDevice(const XStringA& deviceText)
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(deviceText);
    if (!info || !IsPrinterSection(info->m_strLogicalName)) {
        TRACE_ERROR("COstraServerConfig::SaveDevice", "invalid device text %@", deviceText);
        return false;
    }
    const XStringA& name = info->m_strLogicalName;
    bool written = m_Ini.SetInt(name, "PrinterType", info->m_nPrinterType);
    written = m_Ini.SetString(name, "Physical", info->m_strPhysical) && written;
    written = m_Ini.SetInt(name, "PortType", info->m_nPortType) && written;
    written = m_Ini.SetString(name, "PortName", info->m_strPortName) && written;
    return m_Ini.Save() && written;
}

bool COstraServerConfig::RemoveDevice(const XStringA& name)
{
    if (!IsPrinterSection(name) || !m_Ini.RemoveSection(name)) return false;
    return m_Ini.Save();
}

bool COstraServerConfig::CheckFile(XStringA& problem) const
{
    const XStringA path = GetFilePath();
    XIniFile candidate;
    if (path.IsEmpty() || !candidate.OpenPath(path)) {
        problem.Format("%@ cannot be read", path);
        return false;
    }
    XStringA line;
    if (candidate.FindStrayLine(line)) {
        problem.Format("%@ has a line that is no section, key or comment: %@", path, line);
        return false;
    }
    return true;
}

bool COstraServerConfig::IsLastLineCut() const
{
    XIniFile candidate;
    return candidate.OpenPath(GetFilePath()) && candidate.HasCutLastLine();
}

bool COstraServerConfig::WatchFile(WatcherCallback callback, void* context)
{
    return m_Ini.WatchFolder(callback, context);
}

void COstraServerConfig::StopWatchingFile()
{
    m_Ini.StopWatchingFolder();
}

XStringA COstraServerConfig::MakeDefaultText()
{
    XStringA text;
    text.Format(
        "[%s]\r\nListenPort=%d\r\nRestrictPublic=1\r\nCheckDupReq=0\r\nDeviceLog=0\r\n"
        "CodePage=%s\r\nLogMaxAgeDays=%d\r\nLogMaxSizeMB=%d\r\n",
        kSettingsSection, kDefaultListenPort, kDefaultCodePage, kDefaultLogMaxAgeDays, kDefaultLogMaxSizeMB);
    return text;
}

bool COstraServerConfig::IsPrinterSection(const XStringA& sectionName)
{
    return !sectionName.IsEmpty() && sectionName != kSettingsSection && sectionName != kOldSettingsSection &&
           sectionName != kDevicesSection;
}

XStringA COstraServerConfig::GetSettingsSection() const
{
    std::lock_guard<std::mutex> lock(m_mutexSection);
    return m_strSection;
}

int COstraServerConfig::GetInt(const char* key, int defaultValue) const
{
    int value = defaultValue;
    const XStringA section = GetSettingsSection();
    // An empty value reads as -1 in the store: it is no setting here.
    if (section.IsEmpty() || !m_Ini.GetInt(section, key, value) || value == -1) return defaultValue;
    return value;
}

bool COstraServerConfig::GetBool(const char* key, bool defaultValue) const
{
    bool value = defaultValue;
    const XStringA section = GetSettingsSection();
    if (section.IsEmpty() || !m_Ini.GetBool(section, key, value)) return defaultValue;
    return value;
}

XStringA COstraServerConfig::GetWritableSection() const
{
    std::lock_guard<std::mutex> lock(m_mutexSection);
    return m_strSection.IsEmpty() ? XStringA(kSettingsSection) : m_strSection;
}
