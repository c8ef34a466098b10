#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "COstraServerConfig.h"
#include "ProgramLocation.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

namespace {

// Each test has its own home folder standing for the program folder.
class COstraServerConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { SetProgramHome(m_home.Path().c_str()); }
    void TearDown() override { SetProgramHome(""); }

    TempFolder m_home;
    COstraServerConfig m_config;
};

TEST_F(COstraServerConfigTest, WithoutAFileEverySettingHasItsDefault)
{
    EXPECT_FALSE(m_config.Load());
    EXPECT_EQ(18080, m_config.GetListenPort());
    EXPECT_TRUE(m_config.GetShowWindow());
    EXPECT_FALSE(m_config.GetCheckDupReq());
    EXPECT_FALSE(m_config.GetDeviceLog());
    EXPECT_TRUE(m_config.GetRestrictPublic());
    EXPECT_STREQ("CP1252", m_config.GetCodePage().GetBuffer());
    EXPECT_EQ(14, m_config.GetLogMaxAgeDays());
    EXPECT_EQ(100, m_config.GetLogMaxSizeMB());
    EXPECT_EQ(0, m_config.GetDeviceNames().GetCount());
    // Nothing can be written into a file that is not there.
    EXPECT_FALSE(m_config.SaveDevice("Printer1|1|X|2|COM3"));
}

TEST_F(COstraServerConfigTest, SettingsSectionAndFileAreChosenInOrder)
{
    struct Row
    {
        const char* label;
        const char* fileName;
        const char* text;
        int port;
    };
    const Row rows[] = {
        {"old section", "tessaro.ini", "[OstraBrowser]\nListenPort=9000\n", 9000},
        {"new section wins", "tessaro.ini", "[OstraBrowser]\nListenPort=9000\n[Tessaro]\nListenPort=9001\n",
         9001},
        {"old file name", "OstraBrowser.ini", "[Tessaro]\nListenPort=9002\n", 9002},
        {"no settings section", "tessaro.ini", "[Printer1]\nListenPort=9003\n", 18080},
        {"not a number", "tessaro.ini", "[Tessaro]\nListenPort=abc\n", 18080},
        {"empty value", "tessaro.ini", "[Tessaro]\nListenPort=\n", 18080},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder home;
        SetProgramHome(home.Path().c_str());
        home.Write(row.fileName, row.text);
        COstraServerConfig config;
        ASSERT_TRUE(config.Load());
        EXPECT_EQ(row.port, config.GetListenPort());
        EXPECT_EQ(home.File(row.fileName), config.GetFilePath().GetBuffer());
    }
    // Both files present: "tessaro.ini" is the one read.
    m_home.Write("tessaro.ini", "[Tessaro]\nListenPort=9004\n");
    m_home.Write("OstraBrowser.ini", "[Tessaro]\nListenPort=9005\n");
    SetProgramHome(m_home.Path().c_str());
    ASSERT_TRUE(m_config.Load());
    EXPECT_EQ(9004, m_config.GetListenPort());
}

TEST_F(COstraServerConfigTest, PrinterSectionsGiveDefinitionTexts)
{
    m_home.Write("tessaro.ini",
                 "[Tessaro]\nCheckDupReq=1\nShowWindow=false\nCodePage=CP1250\n"
                 "[Printer1]\nPrinterType=1\nPhysical=X\nPortType=2\nPortName=COM3\n"
                 "[Devices]\nCOM3=/dev/ttyUSB0\nLPT1=/dev/usb/lp0\n"
                 "[Sparse]\nPortName=127.0.0.1:9100\n"
                 "[OstraBrowser]\nListenPort=1\n");
    ASSERT_TRUE(m_config.Load());
    EXPECT_TRUE(m_config.GetCheckDupReq());
    EXPECT_FALSE(m_config.GetShowWindow());
    EXPECT_STREQ("CP1250", m_config.GetCodePage().GetBuffer());

    const XStringAList names = m_config.GetDeviceNames();
    ASSERT_EQ(2, names.GetCount());
    EXPECT_STREQ("Printer1", names.GetAt(0).GetBuffer());
    EXPECT_STREQ("Sparse", names.GetAt(1).GetBuffer());
    EXPECT_STREQ("Printer1|1|X|2|COM3", m_config.GetDeviceText("Printer1").GetBuffer());
    EXPECT_STREQ("Sparse|0||0|127.0.0.1:9100", m_config.GetDeviceText("Sparse").GetBuffer());

    const auto nodes = m_config.GetDeviceNodes();
    ASSERT_EQ(2u, nodes.size());
    EXPECT_STREQ("COM3", nodes[0].first.GetBuffer());
    EXPECT_STREQ("/dev/ttyUSB0", nodes[0].second.GetBuffer());
    EXPECT_STREQ("/dev/usb/lp0", nodes[1].second.GetBuffer());
}

TEST_F(COstraServerConfigTest, ChangesAreSavedAndReadBack)
{
    m_home.Write("tessaro.ini", "; kept\n[Tessaro]\nListenPort=9000\n");
    ASSERT_TRUE(m_config.Load());

    struct Row
    {
        const char* text;
        bool saved;
    };
    const Row rows[] = {
        {"Printer1|1|X|2|COM3", true}, {"Printer2|abc|Y|2|127.0.0.1:9100", true},
        {"Printer3||X|2|COM3", false}, {"Printer3|1|X|2", false},
        {"Tessaro|1|X|2|COM3", false}, {"Devices|1|X|2|COM3", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.saved, m_config.SaveDevice(row.text));
    }
    EXPECT_TRUE(m_config.SetListenPort(9100));
    EXPECT_FALSE(m_config.SetOptions("0|1"));
    EXPECT_TRUE(m_config.SetOptions("0|1|1"));
    EXPECT_TRUE(m_config.RemoveDevice("Printer1"));
    EXPECT_FALSE(m_config.RemoveDevice("Printer1"));
    EXPECT_TRUE(m_config.SaveDevice("Printer2|7|Z|32|COM5"));

    COstraServerConfig reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(9100, reread.GetListenPort());
    EXPECT_FALSE(reread.GetShowWindow());
    EXPECT_TRUE(reread.GetDeviceLog());
    EXPECT_TRUE(reread.GetCheckDupReq());
    const XStringAList names = reread.GetDeviceNames();
    ASSERT_EQ(1, names.GetCount());
    EXPECT_STREQ("Printer2|7|Z|32|COM5", reread.GetDeviceText("Printer2").GetBuffer());
    EXPECT_EQ(0, TempFolder::Read(m_home.File("tessaro.ini")).rfind("; kept", 0));
}

// Origins are read as an administrator types them: the "//" after a scheme and the "::" of an IPv6
// address belong to the value, while the other comments still end it.
TEST_F(COstraServerConfigTest, AllowedOriginsKeepTheirSlashes)
{
    struct Row
    {
        const char* line;
        const char* origins;  // the entries read, each followed by "|"
    };
    const Row rows[] = {
        {"AllowedOrigins=https://shop.example", "https://shop.example|"},
        {"AllowedOrigins = https://a.example  http://[::1]:8000 https:b.example",
         "https://a.example|http://[::1]:8000|https:b.example|"},
        {"AllowedOrigins=https://shop.example ;; the shop", "https://shop.example|"},
        {"AllowedOrigins=https://shop.example // the shop", "https://shop.example|"},
        {"AllowedOrigins=\"https://a.example 127.0.0.1:8000\"", "https://a.example|127.0.0.1:8000|"},
        {"AllowedOrigins=", ""},
        {"ListenPort=1", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        m_home.Write("tessaro.ini", std::string("[Tessaro]\r\n") + row.line + "\r\n");
        COstraServerConfig config;
        ASSERT_TRUE(config.Load());
        std::string read;
        const XStringAList origins = config.GetAllowedOrigins();
        for (int i = 0; i < origins.GetCount(); ++i) read += std::string(origins.GetAt(i).GetBuffer()) + "|";
        EXPECT_EQ(row.origins, read);
    }

    // Written back whole: what the old line held after a cut "//" does not stay behind.
    m_home.Write("tessaro.ini",
                 "[Tessaro]\r\nAllowedOrigins=https://old.example ;; note\r\nListenPort=9000\r\n");
    ASSERT_TRUE(m_config.Load());
    XStringAList written;
    written.Add("https:new.example");
    written.Add("http:[::1]:8000");
    ASSERT_TRUE(m_config.SetAllowedOrigins(written));
    EXPECT_EQ("[Tessaro]\r\nAllowedOrigins=\"https:new.example http:[::1]:8000\"\r\nListenPort=9000\r\n",
              TempFolder::Read(m_home.File("tessaro.ini")));
    COstraServerConfig reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(2, reread.GetAllowedOrigins().GetCount());
}

TEST_F(COstraServerConfigTest, DefaultTextReadsAsTheDefaults)
{
    m_home.Write("tessaro.ini", COstraServerConfig::MakeDefaultText().GetBuffer());
    ASSERT_TRUE(m_config.Load());
    EXPECT_EQ(18080, m_config.GetListenPort());
    EXPECT_TRUE(m_config.GetRestrictPublic());
    EXPECT_FALSE(m_config.GetCheckDupReq());
    EXPECT_STREQ("CP1252", m_config.GetCodePage().GetBuffer());
    EXPECT_EQ(14, m_config.GetLogMaxAgeDays());
    EXPECT_EQ(100, m_config.GetLogMaxSizeMB());
    EXPECT_EQ(0, m_config.GetDeviceNames().GetCount());
}

TEST_F(COstraServerConfigTest, TraceRetentionSettings)
{
    struct Row
    {
        const char* text;
        int days;
        int megabytes;
    } const rows[] = {
        {"[Tessaro]\nLogMaxAgeDays=3\nLogMaxSizeMB=20\n", 3, 20},
        {"[Tessaro]\nLogMaxAgeDays=0\nLogMaxSizeMB=0\n", 0, 0},
        {"[Tessaro]\nLogMaxAgeDays=-5\nLogMaxSizeMB=lots\n", 14, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_home.Write("tessaro.ini", row.text);
        ASSERT_TRUE(m_config.Load());
        EXPECT_EQ(row.days, m_config.GetLogMaxAgeDays());
        EXPECT_EQ(row.megabytes, m_config.GetLogMaxSizeMB());
    }
}

TEST_F(COstraServerConfigTest, MaxConnectionsIsBounded)
{
    struct Row
    {
        const char* text;
        int count;
    } const rows[] = {
        {"[Tessaro]\n", 512},
        {"[Tessaro]\nMaxConnections=2000\n", 2000},
        {"[Tessaro]\nMaxConnections=1\n", 1},
        {"[Tessaro]\nMaxConnections=0\n", 512},
        {"[Tessaro]\nMaxConnections=-3\n", 512},
        {"[Tessaro]\nMaxConnections=many\n", 512},
        {"[Tessaro]\nMaxConnections=99999999\n", 65536},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_home.Write("tessaro.ini", row.text);
        ASSERT_TRUE(m_config.Load());
        EXPECT_EQ(row.count, m_config.GetMaxConnections());
    }
}

TEST_F(COstraServerConfigTest, KeepAliveSecondsIsBounded)
{
    struct Row
    {
        const char* text;
        int seconds;
    } const rows[] = {
        {"[Tessaro]\n", 5},
        {"[Tessaro]\nKeepAliveSeconds=30\n", 30},
        {"[Tessaro]\nKeepAliveSeconds=0\n", 0},
        {"[Tessaro]\nKeepAliveSeconds=-3\n", 5},
        {"[Tessaro]\nKeepAliveSeconds=long\n", 5},
        {"[Tessaro]\nKeepAliveSeconds=99999\n", 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_home.Write("tessaro.ini", row.text);
        ASSERT_TRUE(m_config.Load());
        EXPECT_EQ(row.seconds, m_config.GetKeepAliveSeconds());
    }
}

TEST_F(COstraServerConfigTest, FileCallFoldersAreTheSettingsElseTheHomeAndProgramFolders)
{
    const ScopedEnv env("HOME", "/home/me");
    const XStringA program = GetProgramFolder();
    struct Row
    {
        const char* text;
        std::vector<XStringA> folders;
    } const rows[] = {
        {"[Tessaro]\n", {"/home/me", program}},
        {"[Tessaro]\nFileCallFolders=\n", {"/home/me", program}},
        // "::" starts a comment in the ini file, and so does "//".
        {"[Tessaro]\nFileCallFolders=~/labels:/srv/labels :: /etc\n", {"/home/me/labels", "/srv/labels"}},
        {"[Tessaro]\nFileCallFolders=/srv//etc\n", {"/srv"}},
        // Names that are not absolute never widen the setting to the default.
        {"[Tessaro]\nFileCallFolders=labels\n", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        m_home.Write("tessaro.ini", row.text);
        ASSERT_TRUE(m_config.Load());
        EXPECT_EQ(row.folders, m_config.GetFileCallFolders().GetFolders());
    }
}

}  // namespace
