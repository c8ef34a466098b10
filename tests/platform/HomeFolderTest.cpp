#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "CInstanceLock.h"
#include "HomeFolder.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

namespace {

TEST(HomeFolderTest, UserConfigFolderFollowsXdgThenHome)
{
    struct Row
    {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/x/config", "/home/u", "/x/config/ostra-server"},
        {"relative", "/home/u", "/home/u/.config/ostra-server"},
        {nullptr, "/home/u", "/home/u/.config/ostra-server"},
        {"", nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        ScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
        ScopedEnv home("HOME", row.home);
        EXPECT_STREQ(row.expected, GetUserConfigFolder("ostra-server").GetBuffer());
    }
}

TEST(HomeFolderTest, FoldersAreMadeWithParents)
{
    TempFolder root;
    const std::string deep = root.File("a/b/c");
    XStringA error;
    ASSERT_TRUE(MakeFolder(deep.c_str(), error)) << error.GetBuffer();
    EXPECT_TRUE(IsFolder(deep.c_str()));
    EXPECT_TRUE(MakeFolder(deep.c_str(), error));  // already there
    struct stat status = {};
    ASSERT_EQ(0, ::stat(deep.c_str(), &status));
    EXPECT_EQ(0700u, status.st_mode & 0777u);

    const std::string file = root.Write("a/tessaro.ini", "[Tessaro]\r\n");
    // A file cannot stand in for a folder.
    EXPECT_FALSE(MakeFolder((file + "/below").c_str(), error));
    EXPECT_FALSE(IsFolder(file.c_str()));
}

TEST(HomeFolderTest, InstanceLockIsHeldByOneHolderAtATime)
{
    TempFolder root;
    const XStringA path = root.File("ostra-server.lock").c_str();
    CInstanceLock first;
    CInstanceLock second;
    bool heldElsewhere = false;
    XStringA error;
    ASSERT_TRUE(first.Acquire(path, heldElsewhere, error)) << error.GetBuffer();
    EXPECT_FALSE(second.Acquire(path, heldElsewhere, error));
    EXPECT_TRUE(heldElsewhere);
    first.Release();
    EXPECT_TRUE(second.Acquire(path, heldElsewhere, error));

    // A folder that does not exist is an error, not another holder.
    CInstanceLock third;
    EXPECT_FALSE(third.Acquire(root.File("missing/lock").c_str(), heldElsewhere, error));
    EXPECT_FALSE(heldElsewhere);
}

}  // namespace
