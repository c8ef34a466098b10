// The folders whose files print jobs may read, and the reading of a job's file under that rule: a file
// is read only when its real path (symbolic links and ".." resolved) lies below one of the folders and
// no name between that folder and the file starts with "." (hidden files and folders stay private).
// An immutable value: safe from any thread.
#pragma once

#include <vector>

#include "RegularFile.h"
#include "XStringA.h"

class CFileFolders
{
public:
    // No folder: every file is refused.
    CFileFolders() = default;
    // REQUIRES: every folder is absolute.
    explicit CFileFolders(std::vector<XStringA> folders);

    // The user's home folder ($HOME, else the password database's) and programFolder.
    static CFileFolders MakeDefault(const XStringA& programFolder);
    // Folders separated by ":", each trimmed; "~" at its start stands for the user's home folder. Names
    // that are not absolute are left out and listed in skipped.
    static CFileFolders Parse(const XStringA& text, XStringA& skipped);

    // True when the real path lies at or below a folder with no hidden name in between. The folders
    // are resolved now, so a folder made or moved later counts as it is then.
    bool Covers(const XStringA& realPath) const;
    // Reads the file (as ReadRegularFileIf) when Covers its real path.
    FileReadResult Read(const XStringA& path, long long nMaxBytes, std::vector<unsigned char>& out,
                        XStringA& error) const;

    const std::vector<XStringA>& GetFolders() const { return m_arrFolders; }

private:
    std::vector<XStringA> m_arrFolders;
};
