#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "CRegHelper.h"
#include "CWinHelper.h"
#include "OstraVersion.h"
#include "ProcessHelpers.h"
#include "ProgramLocation.h"
#include "VersionInfo.h"

namespace {

TEST(ProcessHelpersTest, ProcessNameComesFromTheProcessItself)
{
    std::string comm;
    std::getline(std::ifstream("/proc/self/comm"), comm);
    ASSERT_FALSE(comm.empty());
    EXPECT_EQ(GetProcessFileName(static_cast<int>(::getpid())), comm.c_str());
    // The test program's own name, cut to the 15 characters the system keeps.
    EXPECT_EQ(GetProcessFileName(static_cast<int>(::getpid())), GetProgramFileName().Left(15));

    for (int missing : {0, -1, 0x7ffffff0}) {
        SCOPED_TRACE(missing);
        EXPECT_TRUE(GetProcessFileName(missing).IsEmpty());
    }
}

TEST(ProcessHelpersTest, RightsThatDoNotExistHereAreRefused)
{
    EXPECT_EQ(IsUserAdmin(), ::geteuid() == 0);
    EXPECT_NE(0, RunElevated("/tmp", "/bin/true", ""));
    EXPECT_FALSE(AddPrivilege("SeBackupPrivilege"));
}

TEST(ProcessHelpersTest, OnlyTheRunningProgramHasAVersion)
{
    XStringA expected;
    expected.Format("%d.%d.%d", OSTRA_VERSION_MAJOR, OSTRA_VERSION_MINOR, OSTRA_VERSION_PATCH);
    VersionNumbers numbers;
    EXPECT_EQ(expected, GetVersionText("", &numbers));
    EXPECT_EQ(OSTRA_VERSION_MAJOR, numbers.nMajor);
    EXPECT_EQ(OSTRA_VERSION_PATCH, numbers.nBuild);
    EXPECT_EQ(0, numbers.nRevision);
    EXPECT_EQ(expected, GetVersionText(GetProgramPath()));

    VersionStrings strings;
    ASSERT_TRUE(ReadVersionInfo("", strings));
    EXPECT_EQ(expected, strings.strVersionText);
    EXPECT_EQ(OSTRA_PRODUCT_NAME, strings.strProductName);

    EXPECT_TRUE(GetVersionText("/bin/sh", &numbers).IsEmpty());
    EXPECT_EQ(0, numbers.nMajor);
    EXPECT_FALSE(ReadVersionInfo("/bin/sh", strings));
}

TEST(ProcessHelpersTest, RegistryAndWindowsVersionReadAsMissing)
{
    const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(CRegHelper::kTypeMissing, CRegHelper::GetValueType(key, "ProductName", false));
    XStringA text = "stale";
    std::uint64_t number = 7;
    EXPECT_FALSE(CRegHelper::GetValue(key, "CurrentMajorVersionNumber", text, number, true));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(0u, number);
    EXPECT_TRUE(CRegHelper::GetRegString(key, "ProductName").IsEmpty());
    std::uint32_t output = 9;
    EXPECT_EQ(0u, CRegHelper::GetRegNumber(key, "CurrentMajorVersionNumber", output));

    int major = 5;
    int minor = 5;
    EXPECT_EQ(0, CWinHelper::GetMajorVer(major, minor));
    EXPECT_EQ(CWinHelper::kOsUnknown, CWinHelper::CheckOS());
    EXPECT_LE(CWinHelper::GetOSCode(), 2014) << "callers take the newer device handling above 2014";
}

}  // namespace
