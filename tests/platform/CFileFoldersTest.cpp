// Which files print jobs may read: the default folders (the user's home folder without its hidden
// folders, and the program folder), and the setting's text form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "CFileFolders.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

namespace {

TEST(CFileFoldersTest, DefaultIsTheHomeFolderWithoutItsHiddenFoldersAndTheProgramFolder)
{
    TempFolder home;
    for (const char* pszFolder : {"/Pictures", "/.ssh", "/.config", "/.config/ostra-server"})
        ASSERT_EQ(0, ::mkdir((home.Path() + pszFolder).c_str(), 0700));
    const ScopedEnv env("HOME", home.Path().c_str());
    const CFileFolders folders = CFileFolders::MakeDefault((home.Path() + "/.config/ostra-server").c_str());

    const struct
    {
        const char* pszPath;  // below the home folder, or absolute
        bool bCovered;
    } rows[] = {
        {"/Pictures/logo.png", true},
        {"/label.prn", true},
        {"/.ssh/id_ed25519", false},
        {"/Pictures/.thumbnails/logo.png", false},
        {"/.config/ostra-server/logo.png", true},
        {"/.config/other/settings", false},
        {"/etc/passwd", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszPath);
        const std::string strPath = row.pszPath[1] == 'e' ? row.pszPath : home.Path() + row.pszPath;
        EXPECT_EQ(row.bCovered, folders.Covers(strPath.c_str()));
    }
}

TEST(CFileFoldersTest, SettingTextIsAListOfAbsoluteFoldersSeparatedByColons)
{
    const ScopedEnv env("HOME", "/home/me");
    XStringA skipped;
    const CFileFolders folders = CFileFolders::Parse(" ~/labels : /srv/labels:labels::~", skipped);
    ASSERT_EQ(3u, folders.GetFolders().size());
    EXPECT_STREQ("/home/me/labels", folders.GetFolders()[0].GetBuffer());
    EXPECT_STREQ("/srv/labels", folders.GetFolders()[1].GetBuffer());
    EXPECT_STREQ("/home/me", folders.GetFolders()[2].GetBuffer());
    EXPECT_STREQ("labels", skipped.GetBuffer());
}

}  // namespace
