// The bytes of the configuration builder's queries and the readers of their answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CLabelConfig.h"

namespace {

// Takes the builder by its base class and copies by length, so a null byte in a query would not
// cut the comparison short.
std::string Bytes(const CZPNDeviceLanguage& builder)
{
    const CZPNData& data = builder.GetData();
    return std::string(reinterpret_cast<const char*>(data.GetData()),
                       static_cast<std::size_t>(data.GetLength()));
}

TEST(CLabelConfigTest, EachQueryAppendsItsBytes)
{
    struct Case
    {
        const char* pszName;
        std::function<void(CLabelConfig&)> call;
        std::string strBytes;
    };
    // The expected text of AppendFsGsText is in two pieces because a hex escape swallows every hex
    // digit behind it, and "a" and "b" are such digits. SetUsParameters puts its numbers first and
    // its texts in reverse: "A", "B", 1, 2 becomes 12, B, CR, A, CR.
    const Case cases[] = {
        {"QueryModelName", [](CLabelConfig& c) { c.QueryModelName(); }, "^PI0\r\n"},
        {"QueryInfoPI2", [](CLabelConfig& c) { c.QueryInfoPI2(); }, "^PI2\r\n"},
        {"QueryInfoPI5", [](CLabelConfig& c) { c.QueryInfoPI5(); }, "^PI5\r\n"},
        {"QueryInfoPI4", [](CLabelConfig& c) { c.QueryInfoPI4(); }, "^PI4\r\n"},
        {"AppendFsDashText", [](CLabelConfig& c) { c.AppendFsDashText("ab"); }, "\x1B\x1C-ab\r\n"},
        {"AppendFsGsText", [](CLabelConfig& c) { c.AppendFsGsText("ab"); },
         "\x1B\x1C\x1D"
         "ab\r\n"},
        {"QueryUsInfoD", [](CLabelConfig& c) { c.QueryUsInfoD(); }, "\x1F\x1Fid"},
        {"QueryUsInfoM", [](CLabelConfig& c) { c.QueryUsInfoM(); }, "\x1F\x1Fim"},
        {"QueryUsInfoK", [](CLabelConfig& c) { c.QueryUsInfoK(); }, "\x1F\x1Fik"},
        {"QueryUsInfoS", [](CLabelConfig& c) { c.QueryUsInfoS(); }, "\x1F\x1Fis"},
        {"QueryUsInfoC", [](CLabelConfig& c) { c.QueryUsInfoC(); }, "\x1F\x1Fic"},
        {"SetUsParameters", [](CLabelConfig& c) { c.SetUsParameters("A", "B", 1, 2); }, "\x1F\x1Fp12B\rA\r"},
        {"unnamed slots",
         [](CLabelConfig& c) {
             // The slots must leave the buffer as it was, and the fifth gives back an empty
             // result.
             c.Reserved3();
             c.Reserved4();
             EXPECT_TRUE(c.Reserved5().IsEmpty());
             c.Reserved8();
         },
         ""},
        {"two in a row",
         [](CLabelConfig& c) {
             c.QueryModelName();
             c.QueryInfoPI2();
         },
         "^PI0\r\n^PI2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new builder for each row, since calls append to what is already there.
        CLabelConfig config;
        c.call(config);
        EXPECT_EQ(c.strBytes, Bytes(config));
    }
}

TEST(CLabelConfigTest, ReadsAnswers)
{
    CLabelConfig config;
    // The number follows the three-character prefix and the line end is ignored. With no number to
    // read, this reader gives -1, while the one for "7Bc" gives 0.
    EXPECT_EQ(12, config.ParseUsInfoS("7Bs12\r\n"));
    EXPECT_EQ(-1, config.ParseUsInfoS("7Bs"));
    EXPECT_EQ(7, config.ParseUsInfoC("7Bc7"));
    EXPECT_EQ(0, config.ParseUsInfoC("7Bcx"));
    // A prefix counts only at the start, so this answer comes back whole.
    EXPECT_STREQ("X7Bd", config.ParseUsInfoD("X7Bd").GetBuffer());
    // CR and LF are removed wherever they stand, even between "1." and "2".
    EXPECT_STREQ("v1.2", config.ParseUsInfoD("7Bdv1.\r2\n").GetBuffer());
    EXPECT_STREQ("M", config.ParseUsInfoM("7BmM\r\n").GetBuffer());
    // The prefix has the letter of another query, so it is not stripped.
    EXPECT_STREQ("7BmK", config.ParseUsInfoK("7BmK").GetBuffer());
    EXPECT_TRUE(Bytes(config).empty());
}

}  // namespace
