#include <gtest/gtest.h>

#include <string>

#include "CPrinterParser.h"
#include "TraceCapture.h"

namespace {

constexpr int kKey = 150;

std::string Queued(CZPNParser& parser, int nDeviceId)
{
    const CZPNQueue* pQueue = parser.GetDeviceQueue(nDeviceId);
    return std::string(reinterpret_cast<const char*>(pQueue->GetData()),
                       static_cast<std::size_t>(pQueue->GetLength()));
}

TEST(CPrinterParserTest, BytesGoUnchangedToEveryMarkedDevice)
{
    TraceCapture traces(kKey);
    CPrinterParser parser(kKey);
    const std::string read("\x00\x40\x01\x02\x03\x04\x05\x06\x07\x08", 10);

    // No device marked: the bytes are dropped.
    parser.Parse(read.data(), 10);
    EXPECT_EQ(0, parser.GetAvailable(0));

    parser.SetUseDevice(0, true);
    parser.SetUseDevice(7, true);
    parser.Parse(read.data(), 10);
    parser.Parse("AB", 2);
    EXPECT_EQ(read + "AB", Queued(parser, 0));
    EXPECT_EQ(read + "AB", Queued(parser, 7));
    EXPECT_EQ(0, parser.GetAvailable(1));

    parser.SetUseDevice(7, false);
    parser.Parse("C", 1);
    EXPECT_EQ(read + "ABC", Queued(parser, 0));
    EXPECT_EQ(read + "AB", Queued(parser, 7));
    EXPECT_EQ(1, traces.Count("input Queue Data : deviceId=7, len=10"));
}

TEST(CPrinterParserTest, DeviceIdsOutsideTheRangeAreRefused)
{
    TraceCapture traces(kKey);
    CPrinterParser parser(kKey);
    for (int nId : {256, -1, 1000}) {
        SCOPED_TRACE(nId);
        parser.SetUseDevice(nId, true);
        EXPECT_FALSE(parser.IsDeviceUsed(nId));
        EXPECT_EQ(0, parser.EnqueueData(nId, "x", 1));
        EXPECT_EQ(nullptr, parser.GetDeviceQueue(nId));
        EXPECT_EQ(0, parser.GetAvailable(nId));
        char c = 0;
        EXPECT_EQ(0, parser.Take(nId, &c, 1));
    }
    EXPECT_EQ(3, traces.Count("<ERROR> over deviceId"));
    EXPECT_EQ(1, parser.EnqueueData(255, "x", 1));
    EXPECT_EQ(0, parser.EnqueueData(0, "x", 0));
}

TEST(CPrinterParserTest, TakesDrainTheQueueAndGiveItsMemoryBack)
{
    CPrinterParser parser(kKey);
    parser.SetUseDevice(0, true);
    const std::string burst(5000, 'q');
    parser.Parse(burst.data(), 5000);
    EXPECT_EQ(5000, parser.GetAvailable(0));

    char buffer[4000];
    EXPECT_EQ(4000, parser.Take(0, buffer, 4000));
    CZPNQueue dest;
    EXPECT_EQ(1000, parser.TakeInto(0, dest, 4000));
    EXPECT_EQ(1000, dest.GetLength());
    EXPECT_EQ(CZPNParser::kDeviceQueueCapacity, parser.GetDeviceQueue(0)->GetCapacity());

    parser.Parse("xy", 2);
    parser.ClearDevice(0);
    EXPECT_EQ(0, parser.GetAvailable(0));
}

TEST(CPrinterParserTest, ADeviceNobodyReadsStopsGrowingAtItsLimit)
{
    TraceCapture traces(kKey);
    CPrinterParser parser(kKey);
    parser.SetUseDevice(0, true);
    const std::string block(64 * 1024, 'z');
    for (int i = 0; i < 20; ++i) parser.Parse(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(CZPNParser::kDeviceQueueLimit, parser.GetAvailable(0));
    EXPECT_GE(traces.Count("<ERROR> input Queue full : deviceId=0"), 1);
    // Once read, the device is heard again.
    std::string out(static_cast<std::size_t>(CZPNParser::kDeviceQueueLimit), '\0');
    EXPECT_EQ(CZPNParser::kDeviceQueueLimit, parser.Take(0, out.data(), CZPNParser::kDeviceQueueLimit));
    parser.Parse("new", 3);
    EXPECT_EQ("new", Queued(parser, 0));
}

}  // namespace
