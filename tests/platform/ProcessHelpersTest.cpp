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
    EXPECT_NE(RunElevated("/tmp", "/bin/true", ""), 0);
    EXPECT_FALSE(AddPrivilege("SeBackupPrivilege"));
}

TEST(ProcessHelpersTest, OnlyTheRunningProgramHasAVersion)
{
    XStringA expected;
    expected.Format("%d.%d.%d", OSTRA_VERSION_MAJOR, OSTRA_VERSION_MINOR, OSTRA_VERSION_PATCH);
    VersionNumbers numbers;
    EXPECT_EQ(GetVersionText("", &numbers), expected);
    EXPECT_EQ(numbers.nMajor, OSTRA_VERSION_MAJOR);
    EXPECT_EQ(numbers.nBuild, OSTRA_VERSION_PATCH);
    EXPECT_EQ(numbers.nRevision, 0);
    EXPECT_EQ(GetVersionText(GetProgramPath()), expected);

    VersionStrings strings;
    ASSERT_TRUE(ReadVersionInfo("", strings));
    EXPECT_EQ(strings.strVersionText, expected);
    EXPECT_EQ(strings.strProductName, OSTRA_PRODUCT_NAME);

    EXPECT_TRUE(GetVersionText("/bin/sh", &numbers).IsEmpty());
    EXPECT_EQ(numbers.nMajor, 0);
    EXPECT_FALSE(ReadVersionInfo("/bin/sh", strings));
}

TEST(ProcessHelpersTest, RegistryAndWindowsVersionReadAsMissing)
{
    const char* key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    EXPECT_EQ(CRegHelper::GetValueType(key, "ProductName", false), CRegHelper::kTypeMissing);
    XStringA text = "stale";
    std::uint64_t number = 7;
    EXPECT_FALSE(CRegHelper::GetValue(key, "CurrentMajorVersionNumber", text, number, true));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(CRegHelper::GetRegString(key, "ProductName").IsEmpty());
    std::uint32_t output = 9;
    EXPECT_EQ(CRegHelper::GetRegNumber(key, "CurrentMajorVersionNumber", output), 0u);

    int major = 5;
    int minor = 5;
    EXPECT_EQ(CWinHelper::GetMajorVer(major, minor), 0);
    EXPECT_EQ(CWinHelper::CheckOS(), CWinHelper::kOsUnknown);
    EXPECT_LE(CWinHelper::GetOSCode(), 2014) << "callers take the newer device handling above 2014";
}

}  // namespace
