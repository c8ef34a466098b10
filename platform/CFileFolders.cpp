#include "CFileFolders.h"

#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <utility>

namespace {

XStringA UserHomeFolder()
{
    const char* pszHome = ::getenv("HOME");
    if (pszHome != nullptr && pszHome[0] == '/') return pszHome;
    struct passwd entry
    {};
    struct passwd* pFound = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &pFound) == 0 && pFound != nullptr &&
        pFound->pw_dir != nullptr && pFound->pw_dir[0] == '/')
        return pFound->pw_dir;
    return XStringA();
}

XStringA RealFolder(const XStringA& folder)
{
    char resolved[PATH_MAX];
    return ::realpath(folder.GetBuffer(), resolved) != nullptr ? XStringA(resolved) : XStringA();
}

// True when the names after the folder's part of path hold none that starts with ".".
bool HasNoHiddenName(const XStringA& rest)
{
    return rest.Find("/.") < 0 && !rest.StartsWith(".");
}

}  // namespace

CFileFolders::CFileFolders(std::vector<XStringA> folders) : m_arrFolders(std::move(folders))
{}

CFileFolders CFileFolders::MakeDefault(const XStringA& programFolder)
{
    std::vector<XStringA> folders;
    const XStringA home = UserHomeFolder();
    if (!home.IsEmpty()) folders.push_back(home);
    if (programFolder.StartsWith("/")) folders.push_back(programFolder);
    return CFileFolders(std::move(folders));
}

CFileFolders CFileFolders::Parse(const XStringA& text, XStringA& skipped)
{
    std::vector<XStringA> folders;
    const XStringAList pieces = text.Split(":", true, false);
    for (int i = 0; i < pieces.GetCount(); ++i) {
        XStringA folder = pieces.GetAt(i);
        folder.Trim();
        if (folder == "~" || folder.StartsWith("~/")) folder = UserHomeFolder() + folder.Mid(1);
        if (folder.StartsWith("/")) {
            folders.push_back(folder);
        } else if (!folder.IsEmpty()) {
            if (!skipped.IsEmpty()) skipped += " ";
            skipped += folder;
        }
    }
    return CFileFolders(std::move(folders));
}

bool CFileFolders::Covers(const XStringA& realPath) const
{
    for (const XStringA& folder : m_arrFolders) {
        const XStringA real = RealFolder(folder);
        if (real.IsEmpty()) continue;
        if (realPath == real) return true;
        // "/" is the one real folder that ends with "/".
        const XStringA prefix = real.EndsWith("/") ? real : real + "/";
        if (realPath.StartsWith(prefix.GetBuffer()) && HasNoHiddenName(realPath.Mid(prefix.GetLength())))
            return true;
    }
    return false;
}

FileReadResult CFileFolders::Read(const XStringA& path, long long nMaxBytes, std::vector<unsigned char>& out,
                                  XStringA& error) const
{
    return ReadRegularFileIf(
        path, [this](const XStringA& realPath) { return Covers(realPath); }, nMaxBytes, out, error);
}
