#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CHubroParser.h"
#include "TraceCapture.h"

namespace {

constexpr int kKey = 151;

// One box packet: magic, device id, big-endian length, payload.
std::string Packet(int nDeviceId, const std::string& payload)
{
    std::string bytes("ZPN");
    bytes.push_back(static_cast<char>(nDeviceId));
    bytes.push_back(static_cast<char>(payload.size() >> 8));
    bytes.push_back(static_cast<char>(payload.size() & 0xFF));
    return bytes + payload;
}

std::string Control(const std::string& payload)
{
    return Packet(0, payload);
}

std::map<int, std::string> AllQueues(CZPNParser& parser)
{
    std::map<int, std::string> queues;
    for (int nId = 0; nId < CZPNParser::kDeviceMax; ++nId) {
        const CZPNQueue* pQueue = parser.GetDeviceQueue(nId);
        if (pQueue->GetLength() > 0)
            queues[nId].assign(reinterpret_cast<const char*>(pQueue->GetData()),
                               static_cast<std::size_t>(pQueue->GetLength()));
    }
    return queues;
}

struct StreamRow
{
    const char* name;
    std::vector<std::string> reads;
    std::map<int, std::string> expected;
};

TEST(CHubroParserTest, DeliversEachPayloadToItsDevice)
{
    const std::string big(1000, 'b');
    const StreamRow rows[] = {
        {"one device packet", {std::string("\x5A\x50\x4E\x03\x00\x02\x41\x42", 8)}, {{3, "AB"}}},
        {"packet split inside its header",
         {std::string("\x5A\x50\x4E\x03", 4), std::string("\x00\x02\x41\x42", 4)},
         {{3, "AB"}}},
        {"magic split across reads", {"..Z", "PN" + Packet(3, "AB").substr(3)}, {{3, "AB"}}},
        {"leading garbage", {"\x01\x02Z\x00ZP\x00ZPX" + Packet(3, "AB")}, {{3, "AB"}}},
        {"stray Z right before the magic",
         {"Z" + Packet(3, "AB"), "ZZ" + Packet(4, "C")},
         {{3, "AB"}, {4, "C"}}},
        {"plug-and-play notice is dropped", {Packet(255, "xyz") + Packet(4, "CD")}, {{4, "CD"}}},
        {"zero length packet", {Packet(2, "") + Packet(2, "E")}, {{2, "E"}}},
        {"several devices in one read",
         {Packet(1, "a") + Packet(254, "bc") + Packet(1, "d")},
         {{1, "ad"}, {254, "bc"}}},
        {"control send goes to the named device",
         {Control(std::string("s\x06\x00"
                              "CD",
                              5))},
         {{6, "CD"}}},
        {"control send without data", {Control(std::string("s\x06\x00", 3)) + Packet(1, "x")}, {{1, "x"}}},
        {"control t and u are consumed", {Control(std::string("t\x05\x01", 3)) + Control("u\x01\x02")}, {}},
        {"other control goes whole to device 0", {Control("AB")}, {{0, "AB"}}},
        // A control packet takes 6 + length bytes like every other, so the packet after it is intact.
        {"packet right after a control packet", {Control("t\x05\x01") + Packet(3, "AB")}, {{3, "AB"}}},
        {"empty control packet", {Control("") + Packet(3, "AB")}, {{3, "AB"}}},
        {"long payload in small reads",
         {Packet(9, big).substr(0, 7), Packet(9, big).substr(7, 500), Packet(9, big).substr(507)},
         {{9, big}}},
        {"garbage only", {"hello", "ZP"}, {}},
    };
    for (const StreamRow& row : rows) {
        SCOPED_TRACE(row.name);
        CHubroParser parser(kKey);
        for (const std::string& read : row.reads) parser.Parse(read.data(), static_cast<int>(read.size()));
        EXPECT_EQ(row.expected, AllQueues(parser));
    }
}

TEST(CHubroParserTest, AnySplitOfAStreamGivesTheSameQueues)
{
    const std::string stream = "junk" + Packet(3, "first") +
                               Control(std::string("s\x07\x00"
                                                   "seven",
                                                   8)) +
                               Packet(255, "pnp") + "Z" + Packet(3, std::string(300, 'x')) + Control("raw") +
                               Packet(200, std::string("\x00ZPN\x00", 5));
    CHubroParser whole(kKey);
    whole.Parse(stream.data(), static_cast<int>(stream.size()));
    const auto expected = AllQueues(whole);
    ASSERT_EQ(4u, expected.size());
    EXPECT_EQ("first" + std::string(300, 'x'), expected.at(3));
    EXPECT_EQ(std::string("\x00ZPN\x00", 5), expected.at(200));

    for (std::size_t nChunk : {1u, 2u, 5u, 6u, 7u, 64u}) {
        SCOPED_TRACE(nChunk);
        CHubroParser parser(kKey);
        for (std::size_t i = 0; i < stream.size(); i += nChunk) {
            const std::string read = stream.substr(i, nChunk);
            parser.Parse(read.data(), static_cast<int>(read.size()));
        }
        EXPECT_EQ(expected, AllQueues(parser));
        EXPECT_EQ(0, parser.GetPendingLength());
    }
}

TEST(CHubroParserTest, CompletePacketsAreNotHeldBackByAnIncompleteOne)
{
    TraceCapture traces(kKey);
    CHubroParser parser(kKey);
    const std::string second = Packet(5, "later");

    // The first read ends inside the second packet's header, then inside its payload.
    std::string read = Packet(3, "AB") + second.substr(0, 4);
    EXPECT_FALSE(parser.IsValidPacket(read.data(), static_cast<int>(read.size())));
    parser.Parse(nullptr, 0);
    EXPECT_EQ((std::map<int, std::string>{{3, "AB"}}), AllQueues(parser));
    EXPECT_EQ(4, parser.GetPendingLength());

    parser.Parse(second.data() + 4, 4);
    EXPECT_EQ(8, parser.GetPendingLength());
    parser.Parse(second.data() + 8, static_cast<int>(second.size()) - 8);
    EXPECT_EQ((std::map<int, std::string>{{3, "AB"}, {5, "later"}}), AllQueues(parser));
    EXPECT_EQ(0, parser.GetPendingLength());
    EXPECT_GE(traces.Count("CHubroParser::IsValidPacket"), 2);
    EXPECT_EQ(traces.Count("<ERROR> Invalid length"), traces.Count("CHubroParser::IsValidPacket"));
}

TEST(CHubroParserTest, TracesThePlugAndPlayNoticeAndMarksEveryDeviceUsed)
{
    TraceCapture traces(kKey);
    CHubroParser parser(kKey);
    const std::string read = Packet(255, "x") + Packet(3, "AB");
    EXPECT_TRUE(parser.IsValidPacket(read.data(), static_cast<int>(read.size())));
    parser.Parse(nullptr, 0);
    EXPECT_EQ(1, traces.Count("CHubroParser::ParseHBRPacket"));
    EXPECT_EQ(1, traces.Count("Fire Pnp Event"));
    EXPECT_EQ(1, traces.Count("input Queue Data : deviceId=3, len=2"));
    EXPECT_EQ(0, traces.Count("Invalid length"));
    for (int nId : {0, 1, 128, 255}) EXPECT_TRUE(parser.IsDeviceUsed(nId)) << nId;
}

TEST(CHubroParserTest, ParseHBRPacketStopsAtAPacketCutByTheBuffer)
{
    CHubroParser parser(kKey);
    const std::string bytes = Packet(3, "AB") + Packet(4, "CDEF").substr(0, 8);
    parser.ParseHBRPacket(bytes.data(), static_cast<int>(bytes.size()));
    parser.ParseHBRPacket(nullptr, 10);
    EXPECT_EQ((std::map<int, std::string>{{3, "AB"}}), AllQueues(parser));
}

}  // namespace
