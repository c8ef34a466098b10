/*
 * Checks how the program's path is split, how a home set by SetProgramHome takes the place of the
 * executable's folder, and how files are tested and read against it. The home is shared by the
 * whole process, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ProgramLocation.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

class ProgramLocationTest : public ::testing::Test
{
protected:
    void TearDown() override { SetProgramHome(""); }
};

TEST_F(ProgramLocationTest, PathSplitsIntoFolderAndFileName)
{
    const XStringA path = GetProgramPath();
    ASSERT_TRUE(path.StartsWith("/")) << path.GetBuffer();
    // The test program's own name, as the build gives it.
    EXPECT_EQ("trace_test", GetProgramFileName());
    EXPECT_EQ(GetProgramFolder() + "/" + GetProgramFileName(), path);
    EXPECT_FALSE(GetProgramFolder().EndsWith("/"));
}

TEST_F(ProgramLocationTest, HomeReplacesTheProgramFolderUntilCleared)
{
    const TempFolder home;
    const XStringA executableFolder = GetProgramFolder();
    // Both trailing separators have to go, since the result is compared with the plain path.
    SetProgramHome((home.Path() + "//").c_str());
    EXPECT_EQ(GetProgramFolder(), home.Path().c_str());

    // A relative home is fixed against the working folder at the time it is set.
    const fs::path previous = fs::current_path();
    fs::current_path(home.Path());
    SetProgramHome("sub/");
    // The working folder is restored before the query, so a home that was resolved only when asked
    // for would give the wrong folder here.
    fs::current_path(previous);
    EXPECT_EQ(GetProgramFolder(), (home.Path() + "/sub").c_str());

    SetProgramHome("/");
    // The root becomes an empty string, so that appending "/" and a file name gives "/name" and
    // not "//name".
    EXPECT_EQ("", GetProgramFolder());
    SetProgramHome("");
    EXPECT_EQ(GetProgramFolder(), executableFolder);
}

TEST_F(ProgramLocationTest, FileExistsOnlyForReadableRegularFiles)
{
    const TempFolder home;
    SetProgramHome(home.Path().c_str());
    home.Write("trace.txt", "");
    fs::create_directory(home.File("folder"));
    // Opening a pipe for reading normally waits for a writer, so a check that simply opened it
    // would hang the test.
    ASSERT_EQ(0, mkfifo(home.File("pipe").c_str(), 0600));
    fs::create_symlink(home.File("trace.txt"), home.File("link"));

    struct Row
    {
        const char* name;
        std::string path;
        bool inProgramFolder;
        bool expected;
    };
    const Row rows[] = {
        {"empty file by full path", home.File("trace.txt"), false, true},
        {"in the program folder", "trace.txt", true, true},
        {"relative name without the program folder", "trace.txt", false, false},
        {"missing", "trace.bin", true, false},
        {"folder", "folder", true, false},
        {"pipe, which must not block", "pipe", true, false},
        {"link to a file", "link", true, true},
        {"empty path", "", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileExists(row.path.c_str(), row.inProgramFolder), row.expected);
    }
}

TEST_F(ProgramLocationTest, ReadWholeFileSizesAndReadsWithinTheBuffer)
{
    const TempFolder folder;
    // The length of 9 keeps the embedded NUL: three bytes, the NUL, CR LF and three more.
    const XStringA path = folder.Write("data.bin", std::string("k=1\0\r\nj=2", 9)).c_str();
    // A null buffer with size 0 asks for the file's size.
    EXPECT_EQ(9, ReadWholeFile(path, nullptr, 0));

    char buffer[16] = {};
    EXPECT_EQ(9, ReadWholeFile(path, buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer, 9), std::string("k=1\0\r\nj=2", 9));

    // A buffer smaller than the file is filled and not overrun.
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    // Four of the nine bytes fit; the fifth element keeps its 'x' as proof that nothing was
    // written past the given size.
    EXPECT_EQ(4, ReadWholeFile(path, small, 4));
    EXPECT_EQ(std::string(small, 5), std::string("k=1\0x", 5));

    fs::create_directory(folder.File("dir"));
    // An empty file, a missing one and a folder all give 0, so the return value does not tell them
    // apart.
    for (const std::string& empty : {folder.Write("empty", ""), folder.File("missing"), folder.File("dir")}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ(0, ReadWholeFile(empty.c_str(), nullptr, 0));
        EXPECT_EQ(0, ReadWholeFile(empty.c_str(), buffer, sizeof buffer));
    }
    // With a real buffer, size 0 is no size query: nothing is read and 0 comes back.
    EXPECT_EQ(0, ReadWholeFile(path, buffer, 0));
}

}  // namespace
