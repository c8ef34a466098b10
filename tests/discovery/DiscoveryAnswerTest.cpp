// Reading discovery answers into device records: both kinds, their lengths, the kind-2 extension and
// the device key.
#include <gtest/gtest.h>

#include <string>

#include "DiscoveryAnswer.h"

namespace {

const std::string kMac = std::string("\x0A\x1B\x2C\x3D\x4E\x5F", 6);
const std::string kAddress = std::string("\xC0\xA8\x01\x17", 4);  // 192.168.1.23

// An answer of exactly nLength bytes: tag, MAC, address, then bytes counting up from 1.
std::string Answer(const std::string& strTag, int nLength)
{
    std::string strAnswer = strTag + kMac + kAddress;
    for (int i = 1; static_cast<int>(strAnswer.size()) < nLength; ++i) strAnswer += static_cast<char>(i);
    strAnswer.resize(static_cast<std::size_t>(nLength));
    return strAnswer;
}

bool Parse(const std::string& strBytes, DiscoveryDeviceInfo& info)
{
    return ParseDiscoveryAnswer(reinterpret_cast<const unsigned char*>(strBytes.data()),
                                static_cast<int>(strBytes.size()), 3, info);
}

TEST(DiscoveryAnswerTest, ReadsKindAndKeyOrRefusesByTagAndLength)
{
    struct Case
    {
        const char* szName;
        std::string strBytes;
        int nKind;  // 0: refused
    };
    const Case cases[] = {
        {"kind 1 IMIN", Answer("IMIN", 30), 1},
        {"kind 1 SETC with its optional byte", Answer("SETC", 31), 1},
        {"kind 1 one byte short", Answer("IMIN", 29), 0},
        {"kind 2 REG_RSP", Answer("__[I_F]__[REG_RSP]", 47), 2},
        {"kind 2 SET_RSP, only tag, MAC and address", Answer("__[I_F]__[SET_RSP]", 28), 2},
        {"kind 2 without the whole address", Answer("__[I_F]__[REG_RSP]", 27), 0},
        {"lower-case tag", Answer("imin", 30), 0},
        {"the request itself", "__[I_F]__[PRT_REG]", 0},
        {"a tag cut short", "IMI", 0},
        {"nothing", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        DiscoveryDeviceInfo info;
        EXPECT_EQ(c.nKind != 0, Parse(c.strBytes, info));
        if (c.nKind == 0) continue;
        EXPECT_EQ(c.nKind, info.nKind);
        EXPECT_EQ(3, info.nInterface);
        EXPECT_STREQ("0A:1B:2C:3D:4E:5F^192.168.1.23", MakeDiscoveryKey(info).GetBuffer());
        EXPECT_STREQ("192.168.1.23", FormatDiscoveryAddress(info.address).GetBuffer());
    }
}

TEST(DiscoveryAnswerTest, KeepsTheBytesAfterTheTagZeroFilled)
{
    DiscoveryDeviceInfo info;
    // A long kind-1 answer keeps 28 bytes after its tag and nothing more.
    ASSERT_TRUE(Parse(Answer("IMIN", 200), info));
    EXPECT_EQ(0x0A, info.data[0]);
    EXPECT_EQ(18, info.data[27]);
    EXPECT_EQ(0, info.data[28]);

    // A short kind-2 answer: what it lacks reads as zero.
    ASSERT_TRUE(Parse(Answer("__[I_F]__[REG_RSP]", 30), info));
    EXPECT_EQ(2, info.data[11]);
    EXPECT_EQ(0, info.data[12]);
}

TEST(DiscoveryAnswerTest, KindTwoExtensionNeedsItsFlagAndLength)
{
    struct Case
    {
        const char* szName;
        int nLength;
        bool bFlag;
        bool bKept;
    };
    const Case cases[] = {
        {"flagged and long enough", 111, true, true},
        {"flagged, one byte short", 110, true, false},
        {"long but not flagged", 200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        std::string strBytes = Answer("__[I_F]__[REG_RSP]", c.nLength);
        strBytes[45] = static_cast<char>(c.bFlag ? 0x80 : 0x7F);
        strBytes[47] = 'E';
        DiscoveryDeviceInfo info;
        ASSERT_TRUE(Parse(strBytes, info));
        // The fixed part is kept either way, the flag byte included.
        EXPECT_EQ(static_cast<unsigned char>(strBytes[45]), info.data[45 - 18]);
        EXPECT_EQ(c.bKept ? 'E' : 0, info.data[47 - 18]);
    }
}

}  // namespace
