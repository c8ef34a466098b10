// The program's one configuration: finds and loads the ini file in the program folder, answers the
// server settings with their defaults, and reads and writes the configured printers, one section per
// printer, in the "|"-separated device definition form. Safe from any thread (the ini store and the
// chosen section name are guarded); a sequence of calls is not atomic.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "CFileFolders.h"
#include "XIniFile.h"
#include "XStringA.h"
#include "XStringAList.h"

class COstraServerConfig
{
public:
    static constexpr int kDefaultListenPort = 18080;
    static constexpr const char* kDefaultCodePage = "CP1252";
    static constexpr const char* kIniFileName = "tessaro.ini";
    static constexpr const char* kOldIniFileName = "OstraBrowser.ini";
    static constexpr const char* kSettingsSection = "Tessaro";
    static constexpr const char* kOldSettingsSection = "OstraBrowser";
    static constexpr const char* kDevicesSection = "Devices";
    // How long, and up to what total size, the trace log's files are kept.
    static constexpr int kDefaultLogMaxAgeDays = 14;
    static constexpr int kDefaultLogMaxSizeMB = 100;
    // The most dots one label preview draws: four 4 x 6 inch labels at 600 dpi.
    static constexpr int kDefaultPreviewMaxDots = 4 * 2400 * 3600;
    static constexpr int kMaxMaxConnections = 65536;
    // How long an idle kept connection stays open, in seconds.
    static constexpr int kDefaultKeepAliveSeconds = 5;
    static constexpr int kMaxKeepAliveSeconds = 60;
    static constexpr int kMaxDupReqWindow = 24 * 3600;
    // How often an idle printer's status is asked while a page listens to the event stream, in seconds.
    static constexpr int kDefaultStatusPollSeconds = 5;
    static constexpr int kMaxStatusPollSeconds = 3600;

    COstraServerConfig() = default;
    COstraServerConfig(const COstraServerConfig&) = delete;
    COstraServerConfig& operator=(const COstraServerConfig&) = delete;
    virtual ~COstraServerConfig() = default;

    // Loads "tessaro.ini" from the program folder, else "OstraBrowser.ini"; false when neither exists
    // or the file cannot be read (every setting then reads as its default).
    bool Load();
    bool IsLoaded() const;
    // The full path of the file Load chose; empty before Load.
    XStringA GetFilePath() const;

    int GetListenPort() const;
    bool GetShowWindow() const;
    bool GetCheckDupReq() const;
    bool GetDeviceLog() const;
    bool GetRestrictPublic() const;
    // "MaxConnections": how many connections the server holds at once (further clients wait in the
    // listen queue); 512 by default, at most kMaxMaxConnections, and the default for a value below 1.
    int GetMaxConnections() const;
    // "KeepAliveSeconds": how long a connection whose requests are all answered stays open for the
    // client's next request; 5 by default, 0 closes every connection after its answer, at most
    // kMaxKeepAliveSeconds, and the default for a value that is not a number or below 0.
    int GetKeepAliveSeconds() const;
    // "StatusPollSeconds": while a page listens to the event stream, the seconds between two status
    // queries of an idle printer; 5 by default, at most kMaxStatusPollSeconds, and the default for a
    // value that is not a number or below 1.
    int GetStatusPollSeconds() const;
    // "AllowedOrigins": the origins whose pages may call the server, space-separated; empty allows every
    // origin (and requests without one are always served).
    XStringAList GetAllowedOrigins() const;
    // "AllowFileCalls": whether jobs may name files of this computer (on by default).
    bool GetAllowFileCalls() const;
    // "PrintAfterFailedCall": whether a label is printed even when a call that drew it failed (off by
    // default: its print drops it).
    bool GetPrintAfterFailedCall() const;
    // "DupReqWindow": for how many seconds, with CheckDupReq, a job's identifier still counts as a
    // duplicate after the job finished; 0 (the default) none, at most kMaxDupReqWindow.
    int GetDupReqWindow() const;
    // "KeepPrinterOpen": for how many seconds a printer's connection stays open after its last job, so
    // that the next job needs no new connection and no model query; 0 closes it after each run of jobs.
    // kDefaultKeepPrinterOpen by default, at most kMaxKeepPrinterOpen.
    int GetKeepPrinterOpen() const;
    static constexpr int kDefaultKeepPrinterOpen = 5;
    static constexpr int kMaxKeepPrinterOpen = 3600;
    // "FileCallFolders": the folders whose files those calls may read, separated by ":" (CFileFolders::
    // Parse); unset or empty, the user's home folder and the program folder.
    CFileFolders GetFileCallFolders() const;
    // "ReprintLostJobs": whether jobs a killed run accepted and never started are printed again after
    // the next start (off by default: they are answered "error").
    bool GetReprintLostJobs() const;
    // The iconv name of the 8-bit code page that stands for the system code page ("CodePage").
    XStringA GetCodePage() const;
    // "LogMaxAgeDays" and "LogMaxSizeMB": the trace files' age and total size limits; 0 is no limit.
    int GetLogMaxAgeDays() const;
    int GetLogMaxSizeMB() const;
    // "PreviewMaxDots": the most dots (width x height) the picture of one label preview may have; a
    // preview that would be larger is refused before it is drawn.
    int GetPreviewMaxDots() const;
    // The "Devices" section: COM and LPT names with the device nodes they stand for, in file order.
    std::vector<std::pair<XStringA, XStringA>> GetDeviceNodes() const;

    // Writes "AllowedOrigins" (the entries separated by spaces, the whole line replaced) and saves the
    // file.
    bool SetAllowedOrigins(const XStringAList& origins);
    // Writes "ListenPort" and saves the file.
    bool SetListenPort(int port);
    // "ShowWindow|DeviceLog|CheckDupReq", each written as it stands; fewer than three pieces change
    // nothing.
    bool SetOptions(const XStringA& text);

    // The logical names of the printer sections, in file order.
    XStringAList GetDeviceNames() const;
    // "name|PrinterType|Physical|PortType|PortName" of that section.
    XStringA GetDeviceText(const XStringA& name) const;
    // Writes a valid definition into the section of its logical name (made when missing) and saves the
    // file; false, writing nothing, for a text that does not parse.
    bool SaveDevice(const XStringA& deviceText);
    // Removes the printer's section and saves the file; false when there is none.
    bool RemoveDevice(const XStringA& name);

    // Whether the file Load chose reads as an ini file now: it exists, can be read and has no line that
    // reads as nothing; problem says why not. Does not change what is loaded.
    bool CheckFile(XStringA& problem) const;
    // Whether the file Load chose ends now in a line without its line break: a file still being written,
    // whose last value may be cut. Does not change what is loaded.
    bool IsLastLineCut() const;
    // Calls callback on the ini store's watcher thread for every finished change in the folder of the
    // file Load chose (XIniFile::WatchFolder); false when it cannot be watched.
    bool WatchFile(WatcherCallback callback, void* context);
    // REQUIRES: as XFileSystemWatcher::Unregister requires.
    void StopWatchingFile();

    // The text of a first-start configuration: the default port, local peers only, no printers.
    static XStringA MakeDefaultText();
    // Whether a section name is a printer rather than settings or device nodes.
    static bool IsPrinterSection(const XStringA& sectionName);

private:
    XStringA GetSettingsSection() const;
    int GetInt(const char* key, int defaultValue) const;
    bool GetBool(const char* key, bool defaultValue) const;
    // The section the setters write to: the one in use, else a new "Tessaro".
    XStringA GetWritableSection() const;

    XIniFile m_Ini;
    mutable std::mutex m_mutexSection;
    XStringA m_strFileName;
    XStringA m_strSection;
};
