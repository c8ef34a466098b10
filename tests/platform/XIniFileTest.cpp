#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramLocation.h"
#include "TempFolder.h"
#include "XIniFile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Every section with its key=value pairs in order, as the store answers them.
std::map<std::string, std::vector<std::string>> Snapshot(const XIniFile& ini)
{
    std::map<std::string, std::vector<std::string>> result;
    const XStringAList names = ini.GetSectionNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        IniSection record;
        EXPECT_TRUE(ini.GetSection(names.GetAt(i), record));
        std::vector<std::string>& pairs = result[names.GetAt(i).GetBuffer()];
        for (std::size_t k = 0; k < record.keys.size(); ++k)
            pairs.push_back(std::string(record.keys[k].GetBuffer()) + "=" + record.values[k].GetBuffer());
    }
    return result;
}

class XIniFileTest : public ::testing::Test
{
protected:
    // A store over a file holding these bytes.
    std::unique_ptr<XIniFile> Load(const std::string& bytes)
    {
        m_strPath = m_folder.Write("test.ini", bytes);
        auto ini = std::make_unique<XIniFile>();
        EXPECT_TRUE(ini->OpenPath(m_strPath.c_str()));
        return ini;
    }
    std::string Saved(XIniFile& ini) const
    {
        EXPECT_TRUE(ini.Save());
        return TempFolder::Read(m_strPath);
    }
    // Loads what was saved into a second store.
    std::unique_ptr<XIniFile> Reload() const
    {
        auto ini = std::make_unique<XIniFile>();
        EXPECT_TRUE(ini->OpenPath(m_strPath.c_str()));
        return ini;
    }

    TempFolder m_folder;
    std::string m_strPath;
};

const char* const kExample = "; settings\r\n[Net]\r\nPort = 9100 ;; default\r\nName = \"My Printer\"\r\n";

TEST_F(XIniFileTest, ValuesAreEditedInPlaceKeepingCommentsSpacingAndQuotes)
{
    auto ini = Load(kExample);
    int port = 0;
    EXPECT_TRUE(ini->GetInt("Net", "Port", port));
    EXPECT_EQ(9100, port);
    EXPECT_EQ("My Printer", ini->GetString("Net", "Name", "none"));
    XStringA raw;
    EXPECT_TRUE(ini->GetValue("Net", "Name", "", raw));
    EXPECT_EQ("\"My Printer\"", raw);

    EXPECT_TRUE(ini->SetInt("Net", "Port", 9200));
    EXPECT_EQ("; settings\r\n[Net]\r\nPort = 9200 ;; default\r\nName = \"My Printer\"\r\n", Saved(*ini));

    // A new key goes after the last line of the last section, quoted because of its space.
    EXPECT_TRUE(ini->SetString("Net", "Mode", "a b"));
    EXPECT_EQ("a b", ini->GetString("Net", "Mode", ""));
    EXPECT_EQ("; settings\r\n[Net]\r\nPort = 9200 ;; default\r\nName = \"My Printer\"\r\nMode=\"a b\"\r\n",
              Saved(*ini));
}

TEST_F(XIniFileTest, NewKeysAndSectionsGoWhereAPersonWouldPutThem)
{
    struct Row
    {
        const char* name;
        const char* file;
        const char* section;
        const char* key;
        const char* value;
        const char* saved;
    };
    const Row rows[] = {
        {"before the blank line that ends a section", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "A", "c", "3",
         "[A]\r\na=1\r\nc=3\r\n\r\n[B]\r\nb=2\r\n"},
        {"after the last line when no blank line ends it", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", "A", "c", "3",
         "[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\n"},
        {"a new section after a blank line", "[A]\r\na=1", "Sec", "k", "v",
         "[A]\r\na=1\r\n\r\n[Sec]\r\nk=v\r\n"},
        {"an empty value filled in after the =", "[A]\r\nk =   ;; note\r\n", "A", "k", "v",
         "[A]\r\nk =v   ;; note\r\n"},
        {"a value changed keeps the rest of the line", "[A]\r\n  k = old // note\r\n", "A", "k", "new",
         "[A]\r\n  k = new // note\r\n"},
        {"a duplicate key changes its first line", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3",
         "[A]\r\nk=3\r\nk=2\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto ini = Load(row.file);
        EXPECT_TRUE(ini->SetString(row.section, row.key, row.value));
        EXPECT_EQ(Saved(*ini), row.saved);
        EXPECT_EQ(Reload()->GetString(row.section, row.key, ""), row.value);
    }
}

TEST_F(XIniFileTest, DuplicateSectionsMergeAndStrayLinesStayButAreNoKeys)
{
    auto ini = Load("k=v\r\n[A]\r\na=1\r\n[B]\r\nb=2\r\n[A]\r\ngarbage\r\nc=3\r\n");
    const std::map<std::string, std::vector<std::string>> expected = {{"A", {"a=1", "c=3"}}, {"B", {"b=2"}}};
    EXPECT_EQ(expected, Snapshot(*ini));
    EXPECT_EQ(2, ini->GetSectionNames().GetCount());
    XStringA value;
    EXPECT_FALSE(ini->GetValue("", "k", "default", value));
    EXPECT_EQ("default", value);

    EXPECT_TRUE(ini->SetString("B", "b", "2"));
    EXPECT_EQ("k=v\r\n[A]\r\na=1\r\ngarbage\r\nc=3\r\n[B]\r\nb=2\r\n", Saved(*ini));
    EXPECT_EQ(expected, Snapshot(*Reload()));
}

TEST_F(XIniFileTest, TypedGettersFollowNumberAndTruthRules)
{
    auto ini = Load("[S]\r\nempty=\r\nnum=-12\r\nbad=12x\r\nzero=0\r\nno=FaLsE\r\nyes=yes\r\n");
    struct Row
    {
        const char* key;
        bool intFound;
        int intValue;  // 77: unchanged
        bool boolFound;
        bool boolValue;
    };
    const Row rows[] = {
        {"empty", true, -1, true, true},      {"num", true, -12, true, true}, {"bad", false, 77, true, true},
        {"zero", true, 0, true, false},       {"no", false, 77, true, false}, {"yes", false, 77, true, true},
        {"missing", false, 77, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        int number = 77;
        EXPECT_EQ(ini->GetInt("S", row.key, number), row.intFound);
        EXPECT_EQ(number, row.intValue);
        bool truth = false;
        EXPECT_EQ(ini->GetBool("S", row.key, truth), row.boolFound);
        EXPECT_EQ(truth, row.boolValue);
    }
}

TEST_F(XIniFileTest, BareLineFeedFilesAreSavedWithCrLfAndLoseTheirBlankLines)
{
    auto ini = Load("[A]\na=1\n\nb=2\n\n\n");
    EXPECT_TRUE(ini->SetString("A", "a", "1"));
    EXPECT_EQ("[A]\r\na=1\r\nb=2\r\n", Saved(*ini));
}

TEST_F(XIniFileTest, RemoveSectionTakesItsLinesAndLeavesTheSeparatingBlankLine)
{
    struct Row
    {
        const char* name;
        const char* file;
        const char* section;
        const char* saved;
    };
    const Row rows[] = {
        {"separated by a blank line", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "A", "\r\n[B]\r\nb=2\r\n"},
        {"directly followed by a header", "[A]\r\na=1\r\n[B]\r\nb=2\r\n", "A", "[B]\r\nb=2\r\n"},
        {"the last section", "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n", "B", "[A]\r\na=1\r\n"},
        {"a key line that looks like its header", "[A]\r\nk=[B]\r\n[B]\r\nb=1\r\n", "B", "[A]\r\nk=[B]\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto ini = Load(row.file);
        EXPECT_TRUE(ini->RemoveSection(row.section));
        EXPECT_FALSE(ini->RemoveSection(row.section));
        EXPECT_EQ(Saved(*ini), row.saved);
        EXPECT_EQ(-1, Reload()->GetSectionNames().Find(row.section));
    }
}

TEST_F(XIniFileTest, AKeyLineHoldingBracketsIsNotTakenForAHeader)
{
    auto ini = Load("[A]\r\nk=[B]\r\n[B]\r\nb=1\r\n");
    EXPECT_TRUE(ini->SetString("B", "c", "2"));
    EXPECT_EQ("[A]\r\nk=[B]\r\n[B]\r\nb=1\r\nc=2\r\n", Saved(*ini));
    const std::map<std::string, std::vector<std::string>> expected = {{"A", {"k=[B]"}},
                                                                      {"B", {"b=1", "c=2"}}};
    EXPECT_EQ(expected, Snapshot(*Reload()));
}

TEST_F(XIniFileTest, AQuotedValueChangedTwiceStaysQuotedOnce)
{
    auto ini = Load(kExample);
    EXPECT_TRUE(ini->SetString("Net", "Name", "Your Printer"));
    EXPECT_TRUE(ini->SetString("Net", "Name", "Our Printer"));
    EXPECT_NE(Saved(*ini).find("Name = \"Our Printer\"\r\n"), std::string::npos);
    EXPECT_EQ("Our Printer", Reload()->GetString("Net", "Name", ""));
}

TEST_F(XIniFileTest, TextsThatWouldNotReadBackAreRefused)
{
    auto ini = Load("[A]\r\na=1\r\n");
    struct Row
    {
        const char* section;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"A", "k", "v\r\n[Tessaro]\r\nListenPort=1"},
        {"A\n", "k", "v"},
        {"A", "k\r", "v"},
        {"a]b", "k", "v"},
        {"A", "x=y", "v"},
        {"A", ";x", "v"},
        {"A", "::x", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(ini->SetString(row.section, row.key, row.value));
    }
    EXPECT_FALSE(ini->IsDirty());
}

TEST_F(XIniFileTest, AMissingFileIsNeverCreated)
{
    const std::string missing = m_folder.File("missing.ini");
    {
        XIniFile ini;
        EXPECT_FALSE(ini.OpenPath(missing.c_str()));
        EXPECT_FALSE(ini.SetString("A", "k", "v"));
        EXPECT_FALSE(ini.SetInt("A", "n", 1));
        EXPECT_FALSE(ini.RemoveSection("A"));
        EXPECT_FALSE(ini.Save());
        EXPECT_EQ("default", ini.GetString("A", "k", "default"));

        // Opening a missing file after a loaded one forgets the loaded lines.
        auto other = Load("[A]\r\nk=v\r\n");
        EXPECT_TRUE(other->SetString("A", "k", "changed"));
        EXPECT_FALSE(other->OpenPath(missing.c_str()));
        EXPECT_FALSE(other->SetString("A", "k", "v"));
    }
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(XIniFileTest, OpenFindsTheFileInTheProgramFolder)
{
    SetProgramHome(m_folder.Path().c_str());
    m_folder.Write("tessaro.ini", "[Tessaro]\r\nListenPort=9000\r\n");
    XIniFile ini;
    EXPECT_FALSE(ini.Open(""));
    EXPECT_FALSE(ini.Open("OstraBrowser.ini"));
    EXPECT_TRUE(ini.Open("tessaro.ini"));
    EXPECT_EQ(ini.GetPath(), XStringA(m_folder.File("tessaro.ini").c_str()));
    int port = 0;
    EXPECT_TRUE(ini.GetInt("Tessaro", "ListenPort", port));
    EXPECT_EQ(9000, port);
    SetProgramHome("");
}

TEST_F(XIniFileTest, AFailedSaveIsReportedAndTheChangesStayPending)
{
    auto ini = Load("[A]\r\na=1\r\n");
    EXPECT_TRUE(ini->SetString("A", "a", "2"));
    fs::remove(m_strPath);
    fs::create_directory(m_strPath);  // writing to a folder fails even for the superuser
    EXPECT_FALSE(ini->Save());
    EXPECT_TRUE(ini->IsDirty());

    fs::remove(m_strPath);
    EXPECT_TRUE(ini->Save());
    EXPECT_FALSE(ini->IsDirty());
    EXPECT_EQ("[A]\r\na=2\r\n", TempFolder::Read(m_strPath));
}

// The file system refuses the new file half-way (a file size limit stands in for a full disk): the
// save fails, the old file is byte for byte what it was, and no partial file is left beside it.
TEST_F(XIniFileTest, ASaveFailingHalfWayLeavesTheOldFileWhole)
{
    const std::string strOld = "; printers\r\n[A]\r\na=1\r\n";
    auto ini = Load(strOld);
    ASSERT_TRUE(ini->SetString("A", "b", std::string(4096, 'v').c_str()));

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const bool bSaved = ini->Save();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(bSaved);
    EXPECT_TRUE(ini->IsDirty());
    EXPECT_EQ(strOld, TempFolder::Read(m_strPath));
    int nEntries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(m_strPath).parent_path()))
        ++nEntries;
    EXPECT_EQ(1, nEntries);

    // With room again the save goes through and keeps the file's permissions.
    fs::permissions(m_strPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(ini->Save());
    EXPECT_EQ(strOld + "b=" + std::string(4096, 'v') + "\r\n", TempFolder::Read(m_strPath));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(m_strPath).permissions());
}

// A whole file written from scratch (the first start's default) takes the same crash-safe way: a new
// file appears complete under its name, an empty one left by a crash is replaced by a new file rather
// than filled in place, and a write that fails half-way leaves nothing behind.
TEST_F(XIniFileTest, AWholeFileIsWrittenBesideAndRenamedIntoPlace)
{
    const std::string strText = "[Tessaro]\r\nListenPort=18080\r\n";
    const std::string created = m_folder.File("created.ini");
    XStringA error;
    ASSERT_TRUE(XIniFile::WriteWholeFile(created.c_str(), strText.c_str(), error)) << error.GetBuffer();
    EXPECT_EQ(strText, TempFolder::Read(created));
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(created).permissions());

    // A second name for the empty file still sees it empty afterwards: the text went into a new file.
    const std::string empty = m_folder.Write("empty.ini", "");
    const std::string witness = m_folder.File("witness");
    fs::create_hard_link(empty, witness);
    ASSERT_TRUE(XIniFile::WriteWholeFile(empty.c_str(), strText.c_str(), error)) << error.GetBuffer();
    EXPECT_EQ(strText, TempFolder::Read(empty));
    EXPECT_EQ("", TempFolder::Read(witness));

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    const std::string refused = m_folder.File("refused.ini");
    const bool bWritten = XIniFile::WriteWholeFile(refused.c_str(), strText.c_str(), error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(bWritten);
    EXPECT_NE(-1, error.Find("refused.ini")) << error.GetBuffer();
    int nEntries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder.Path())) ++nEntries;
    EXPECT_EQ(3, nEntries);
}

// New files a killed write left beside the ini file go at the next start; nothing else in the folder.
TEST_F(XIniFileTest, NewFilesLeftBesideTheFileAreRemovedAndNothingElse)
{
    struct Row
    {
        const char* pszName;
        bool bRemoved;
    };
    const Row rows[] = {
        {".tessaro.ini.Ab3dE9", true},      {".tessaro.ini.000000", true},   {"tessaro.ini", false},
        {".tessaro.ini.Ab3dE", false},      {".tessaro.ini.Ab3dE9x", false}, {"tessaro.ini.Ab3dE9", false},
        {".tessaro.ini.Ab_dE9", false},     {".other.ini.Ab3dE9", false},    {".tessaro.ini", false},
        {".tessaro.ini.Ab3dE9.bak", false},
    };
    for (const Row& row : rows) m_folder.Write(row.pszName, "[Tessaro]\r\n");
    fs::create_directory(m_folder.File(".tessaro.ini.Folder"));
    fs::create_symlink(m_folder.File("tessaro.ini"), m_folder.File(".tessaro.ini.Linked"));

    EXPECT_EQ(2, XIniFile::RemoveLeftNewFiles(m_folder.File("tessaro.ini").c_str()));
    for (const Row& row : rows)
        EXPECT_EQ(!row.bRemoved, fs::exists(m_folder.File(row.pszName))) << row.pszName;
    EXPECT_TRUE(fs::is_directory(m_folder.File(".tessaro.ini.Folder")));
    EXPECT_TRUE(fs::is_symlink(m_folder.File(".tessaro.ini.Linked")));
}

TEST_F(XIniFileTest, TheDestructorSavesPendingChanges)
{
    Load("[A]\r\na=1\r\n")->SetString("A", "b", "2");
    EXPECT_EQ("[A]\r\na=1\r\nb=2\r\n", TempFolder::Read(m_strPath));
}

TEST_F(XIniFileTest, HostileBytesLoadAndSurviveASaveAndReload)
{
    std::string sections;
    for (int i = 0; i < 5000; ++i)
        sections += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131) & 0xff);
    struct Row
    {
        const char* name;
        std::string bytes;
        std::size_t sectionCount;
    };
    const Row rows[] = {
        {"binary", "[B]\r\n" + binary, 0},
        {"no line ends", "[A] k=v ; [B] x=y", 1},
        {"NUL in the middle", "[A]\r\na=1\r\n\0[B]\r\nb=2\r\n"s, 1},
        {"a 1 MB line",
         "[A]\r\nk=" + std::string(1 << 20, 'x') + "\r\n[B]\r\nb=" + std::string(1 << 20, '[') + "\r\n", 2},
        {"thousands of sections", sections, 5000},
        {"only line breaks", "\r\n\n\r\r\n", 0},
        {"empty", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto ini = Load(row.bytes);
        const auto first = Snapshot(*ini);
        if (row.sectionCount > 0) {
            EXPECT_EQ(first.size(), row.sectionCount);
        }
        EXPECT_TRUE(ini->SetString("Fresh", "key", "value"));
        ini->Save();
        auto second = Reload();
        auto again = Snapshot(*second);
        again.erase("Fresh");
        EXPECT_EQ(again, first);
        EXPECT_EQ("value", second->GetString("Fresh", "key", ""));
    }
}

TEST_F(XIniFileTest, OperationsFromManyThreadsEachStayWhole)
{
    auto ini = Load("[A]\r\na=1\r\n");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&ini, t] {
            for (int i = 0; i < 100; ++i) {
                const XStringA key = ("k" + std::to_string(t) + "_" + std::to_string(i)).c_str();
                ini->SetInt("A", key, i);
                ini->GetString("A", key, "");
                ini->GetSectionNames();
            }
        });
    }
    for (auto& writer : writers) writer.join();
    ini->Save();
    auto reloaded = Reload();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 100; ++i) {
            int value = -5;
            EXPECT_TRUE(
                reloaded->GetInt("A", ("k" + std::to_string(t) + "_" + std::to_string(i)).c_str(), value));
            EXPECT_EQ(value, i);
        }
    }
}

}  // namespace
