#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ProcessHelpers.h"
#include "ProgramLocation.h"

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

}  // namespace
