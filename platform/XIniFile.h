// The ini file store: reads an ini file once, answers lookups by section and key, changes values, adds
// and removes sections, and writes the file back keeping every line it read (comments, blank lines,
// spacing, order), editing lines in place. Safe from any thread: every operation holds m_mutexIni,
// which the holder may take again; each operation is atomic, a sequence of them is not.
//
// It is a file system watcher, whose idle thread it starts; it registers no directory until asked to
// (WatchFolder), so changes that other programs make to the file are noticed only by an owner that
// watches and loads again. A file that did not exist at Open is never created: the store stays not
// loaded and refuses every change.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "XFileSystemWatcher.h"

// One section: its keys and, parallel to them, their values. A key listed twice is found first.
struct IniSection
{
    XStringA name;
    std::vector<XStringA> keys;
    std::vector<XStringA> values;
};

class XIniFile : public XFileSystemWatcher
{
public:
    // Files larger than this are not loaded.
    static constexpr int kMaxFileSize = 64 * 1024 * 1024;

    XIniFile();
    // Saves when loaded and dirty.
    ~XIniFile() override;

    // The file of this name in the program folder; loads it when it exists. The loaded flag.
    bool Open(const XStringA& fileName);
    // The same with a path used as it is.
    bool OpenPath(const XStringA& path);
    // Reads and parses the file again, forgetting unsaved changes; true when loaded.
    bool Load();

    XStringAList GetSectionNames() const;
    // A copy of the section's record (keys and values in file order); false when there is none.
    bool GetSection(const XStringA& section, IniSection& output) const;
    // output = the stored value (quotes as read from the file, or as last set) and true; else output =
    // defaultValue and false.
    bool GetValue(const XStringA& section, const XStringA& key, const XStringA& defaultValue,
                  XStringA& output) const;
    // The stored value without one leading and one trailing double quote, or the default.
    XStringA GetString(const XStringA& section, const XStringA& key, const XStringA& defaultValue) const;
    // The whole text after the "=" of the key's line, trimmed, with what the usual rules read as an
    // inline comment (for a setting whose values may hold "//"); false when there is no such line.
    bool GetRawValue(const XStringA& section, const XStringA& key, XStringA& output) const;
    // True when found and a number: output = -1 for an empty value, else its atoi value.
    bool GetInt(const XStringA& section, const XStringA& key, int& output) const;
    // True when found: output = ToBool of the value.
    bool GetBool(const XStringA& section, const XStringA& key, bool& output) const;

    // Changes the value in the section record and in the lines. False when not loaded, or when a
    // name or value holds a line break, the section name a "]" or the key a "=" or starts like a
    // comment: such texts would not read back as written.
    bool SetString(const XStringA& section, const XStringA& key, const XStringA& value);
    bool SetInt(const XStringA& section, const XStringA& key, int value);
    // SetString that also replaces what the line held after the value (an inline comment, or the rest
    // of a value the usual rules cut at "//").
    bool SetWholeValue(const XStringA& section, const XStringA& key, const XStringA& value);
    // Removes the section's record, name and lines; false when not loaded or there is no such section.
    bool RemoveSection(const XStringA& section);
    // Writes every line, each ending in CR LF, into a new file beside the old one, which it replaces
    // whole (same permissions) once the new one is on the disk: a crash or a full disk leaves the old
    // file as it was. False when not loaded or when the file cannot be written (the store then stays
    // dirty); true at once when nothing changed.
    bool Save();
    // Writes text as the whole file at path the crash-safe way Save does (a flushed sibling renamed into
    // place), creating it or replacing it; false, with the reason in error, when it cannot be written.
    static bool WriteWholeFile(const XStringA& path, const XStringA& text, XStringA& error);
    // Removes the new files a save or WriteWholeFile left beside path when the process ended before
    // renaming it into place (".<name>.XXXXXX", regular files only); the number removed.
    // REQUIRES: no process writes path meanwhile (the caller holds the instance lock).
    static int RemoveLeftNewFiles(const XStringA& path);

    // The first line that reads as nothing (not a comment, blank line, section header, or key line inside
    // a section), trimmed; false when there is none.
    bool FindStrayLine(XStringA& line) const;
    // True when the last line that is not blank had no line break after it when the file was read: a
    // file that may still be being written.
    bool HasCutLastLine() const;

    // Calls callback on the watcher's thread for each entry added, removed, renamed or closed after
    // writing in the folder of the file (one call per finished write, not per write); false when the
    // folder cannot be watched. StopWatchingFolder: as Unregister requires.
    bool WatchFolder(WatcherCallback callback, void* context);
    void StopWatchingFolder();

    bool IsLoaded() const;
    bool IsDirty() const;
    XStringA GetPath() const;

private:
    void Forget();
    void Parse(std::vector<XStringA>& tokens);
    const IniSection* FindSection(const XStringA& section) const;
    // The index in m_lines of the key's line in the section, or -1.
    int FindKeyLine(const XStringA& section, const XStringA& key) const;
    // Indexes of the header lines in m_lines, found with the same rules Load reads headers with.
    std::vector<int> FindHeaderLines() const;
    // The header line of the section and the index of the next header (or the line count); false when
    // the section has no header line.
    bool FindSectionLines(const XStringA& section, int& header, int& next) const;
    void AddSection(const XStringA& section, const XStringA& key, const XStringA& value);
    void AddKey(IniSection& record, const XStringA& key, const XStringA& value);
    void ChangeKey(IniSection& record, int index, const XStringA& value);
    bool WriteLines();

    mutable std::recursive_mutex m_mutexIni;
    XStringA m_strPath;
    bool m_bLoaded = false;
    bool m_bDirty = false;
    bool m_bLastLineCut = false;
    // Every line as split from the file, ending in the CR or LF that ended it (a CR LF file keeps its CR,
    // its LF is dropped); the source of Save.
    std::vector<XStringA> m_lines;
    std::vector<XStringA> m_sectionNames;
    // The source of lookups.
    std::map<XStringA, IniSection> m_sections;
};
