// Network discovery inside a private network of two namespaces (PrivateNetwork.h): the interface list,
// scans against emulated printers of both kinds, bad and flooding answers, and the emulator program.
// Every test skips when the namespaces cannot be made; nothing is ever sent on the host's interfaces.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CDiscoveryResponder.h"
#include "CNetHelper.h"
#include "CZPNUdpScanner.h"
#include "DiscoveryAnswer.h"
#include "ListItems.h"
#include "PortLists.h"
#include "PortTypeCodes.h"
#include "PrivateNetwork.h"
#include "ScriptedResponder.h"

namespace {

using Side = PrivateNetwork::Side;
using ::testing::ElementsAre;

std::string Kind1Answer(unsigned char nMacLast, const std::array<unsigned char, 4>& address)
{
    std::string strAnswer = "IMIN";
    strAnswer += std::string{'\x02', '\x00', '\x00', '\x00', '\x00', static_cast<char>(nMacLast)};
    strAnswer.append(reinterpret_cast<const char*>(address.data()), 4);
    strAnswer.append(16, '\0');
    return strAnswer;
}

// An emulated printer answering the given kinds, started inside the printers' namespace.
std::unique_ptr<CDiscoveryResponder> StartPrinter(const PrivateNetwork& network, int nKinds,
                                                  const char* szMac, const char* szAddress)
{
    auto pPrinter = std::make_unique<CDiscoveryResponder>();
    pPrinter->SetKinds(nKinds);
    EXPECT_TRUE(pPrinter->SetMac(szMac));
    EXPECT_TRUE(pPrinter->SetAddress(szAddress));
    bool bStarted = false;
    EXPECT_TRUE(network.RunIn(Side::Printers, [&] { bStarted = pPrinter->Start(); }));
    EXPECT_TRUE(bStarted) << pPrinter->GetLastError().GetBuffer();
    return pPrinter;
}

// A made-up device with a script of answers, started inside the printers' namespace.
std::unique_ptr<ScriptedResponder> StartScript(const PrivateNetwork& network,
                                               std::vector<ScriptedResponder::Datagram> script)
{
    auto pResponder = std::make_unique<ScriptedResponder>(std::move(script));
    bool bStarted = false;
    EXPECT_TRUE(network.RunIn(Side::Printers, [&] { bStarted = pResponder->Start(); }));
    EXPECT_TRUE(bStarted);
    return pResponder;
}

struct ScanResult
{
    int nFound = 0;
    std::vector<std::string> kind1;
    std::vector<std::string> kind2;
    std::vector<std::string> both;
    int nIgnored = 0;
};

// A scan that expects answers waits for the first one until only a hang could keep it, and then
// seconds, not the product's half second, for the others: all of them are sent at once, and a busy
// machine must not decide how many are found by how soon it runs the threads that carry them.
constexpr int kPatientFirstMs = 30000;
constexpr int kPatientAfterFirstMs = 3000;

// One scan object used once, inside the scanner's namespace; bPatient widens its waits as above.
ScanResult ScanIn(const PrivateNetwork& network, int nKinds, bool bPatient = true)
{
    ScanResult result;
    EXPECT_TRUE(network.RunIn(Side::Scanner, [&] {
        CZPNUdpScanner scanner;
        if (bPatient) scanner.SetAnswerWaits(kPatientFirstMs, kPatientAfterFirstMs);
        result.nFound = scanner.Scan(nKinds);
        result.kind1 = ListItems(scanner.GetList(CZPNUdpScanner::kKind1));
        result.kind2 = ListItems(scanner.GetList(CZPNUdpScanner::kKind2));
        result.both = ListItems(scanner.GetList(CZPNUdpScanner::kKind1 | CZPNUdpScanner::kKind2));
        result.nIgnored = scanner.GetIgnoredCount();
    }));
    return result;
}

TEST(NetworkDiscoveryTest, InterfaceListKeepsOnlyUpBroadcastIPv4Interfaces)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    std::vector<LocalInterfaceInfo> interfaces;
    int nCounted = -1;
    ASSERT_TRUE(network.RunIn(Side::Scanner, [&] {
        nCounted = CNetHelper::GetNetworkInterfaceList(nullptr);
        CNetHelper::GetNetworkInterfaceList(&interfaces);
    }));
    // lo (127.0.0.1), down0 (down) and tun0 (no broadcast) are left out; scan0's address was added
    // without a broadcast address, which its mask supplies.
    std::vector<std::string> listed;
    for (const auto& info : interfaces) {
        listed.push_back(std::string(info.szName) + " " + FormatDiscoveryAddress(info.addrLocal).GetBuffer() +
                         " " + FormatDiscoveryAddress(info.addrBroadcast).GetBuffer());
    }
    EXPECT_THAT(listed, ElementsAre("scan0 10.77.0.1 10.77.0.255", "scan1 10.78.0.1 10.78.0.255"));
    EXPECT_EQ(2, nCounted);
}

TEST(NetworkDiscoveryTest, FindsOnePrinterOfEachKindOnceAndListsThemByKind)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    // Both printers hear the requests of both interfaces, three rounds each: every device answers
    // six times and is still recorded once.
    auto pKind1 = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:11", "10.77.0.50");
    auto pKind2 = StartPrinter(network, CDiscoveryResponder::kKind2, "02:00:00:00:00:22", "10.78.0.9");
    auto pSecond1 = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:33", "10.77.0.7");

    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind1 | CZPNUdpScanner::kKind2);

    EXPECT_EQ(3, result.nFound);
    EXPECT_THAT(result.kind1, ElementsAre("10.77.0.7", "10.77.0.50"));
    EXPECT_THAT(result.kind2, ElementsAre("10.78.0.9"));
    EXPECT_THAT(result.both, ElementsAre("10.77.0.7", "10.77.0.50", "10.78.0.9"));
    EXPECT_TRUE(pKind1->WaitForAnswered(2 * CZPNUdpScanner::kRounds, 10000));
}

TEST(NetworkDiscoveryTest, ScansOnlyTheKindsAskedFor)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    auto pKind1 = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:11", "10.77.0.50");
    auto pKind2 = StartPrinter(network, CDiscoveryResponder::kKind2, "02:00:00:00:00:22", "10.78.0.9");

    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind2);

    EXPECT_EQ(1, result.nFound);
    EXPECT_THAT(result.both, ElementsAre("10.78.0.9"));
    EXPECT_EQ(0, pKind1->GetAnsweredCount());
}

TEST(NetworkDiscoveryTest, AnInterfaceWhosePortIsTakenDoesNotStopTheOthers)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    auto pPrinter = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:11", "10.77.0.50");
    std::vector<std::string> found;
    ASSERT_TRUE(network.RunIn(Side::Scanner, [&] {
        // Another program holds the kind-1 port on scan0's address, without sharing it.
        const int fdBlocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kDiscoveryLocalPort1);
        ::inet_pton(AF_INET, "10.77.0.1", &local.sin_addr);
        ASSERT_EQ(0, ::bind(fdBlocker, reinterpret_cast<const sockaddr*>(&local), sizeof(local)));
        CZPNUdpScanner scanner;
        scanner.SetAnswerWaits(kPatientFirstMs, kPatientAfterFirstMs);
        EXPECT_EQ(1, scanner.Scan(CZPNUdpScanner::kKind1));
        found = ListItems(scanner.GetList(CZPNUdpScanner::kKind1));
        ::close(fdBlocker);
    }));
    EXPECT_THAT(found, ElementsAre("10.77.0.50"));
}

TEST(NetworkDiscoveryTest, NoAnswerFindsNothing)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    const auto start = std::chrono::steady_clock::now();
    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind1 | CZPNUdpScanner::kKind2, false);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(0, result.nFound);
    EXPECT_TRUE(result.both.empty());
    // It waited its full time for answers rather than giving up at once.
    EXPECT_GE(elapsed, std::chrono::milliseconds(CZPNUdpScanner::kWaitMs));
}

TEST(NetworkDiscoveryTest, SecondScanOfTheSameObjectWhileOneRunsReturnsZero)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    auto pPrinter = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:11", "10.77.0.50");
    int nFirst = -1;
    int nSecond = -1;
    ASSERT_TRUE(network.RunIn(Side::Scanner, [&] {
        CZPNUdpScanner scanner;
        scanner.SetAnswerWaits(kPatientFirstMs, kPatientAfterFirstMs);
        std::thread first([&] { nFirst = scanner.Scan(CZPNUdpScanner::kKind1); });
        // Once the printer has answered, the first scan is in its wait for further answers.
        EXPECT_TRUE(pPrinter->WaitForAnswered(1, 10000));
        nSecond = scanner.Scan(CZPNUdpScanner::kKind1);
        first.join();
    }));
    EXPECT_EQ(1, nFirst);
    EXPECT_EQ(0, nSecond);
}

TEST(NetworkDiscoveryTest, BadAnswersAreIgnoredOrCountedOnce)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    const std::string strValid = Kind1Answer(0x41, {10, 77, 0, 41});
    std::string strLong = Kind1Answer(0x42, {10, 77, 0, 42});
    strLong.append(3000, 'x');
    std::string strKind2 = "__[I_F]__[SET_RSP]";
    strKind2 += std::string{'\x02', '\x00', '\x00', '\x00', '\x00', '\x44', '\x0a', '\x4e', '\x00', '\x2c'};
    const std::vector<ScriptedResponder::Datagram> script = {
        {strValid.substr(0, 29), ""},                          // one byte short of an answer
        {std::string("__[I_F]__[REG_RSP]") + "\x02\x00", ""},  // a kind-2 tag without its address
        {"HELLO, is anybody there? not an answer at all", ""},
        {"", ""},
        {strValid, ""},
        {strValid, ""},
        {strValid, ""},                                      // repeated: one device
        {strLong, ""},                                       // over-long: its head is read
        {Kind1Answer(0x43, {10, 77, 0, 43}), "172.16.5.5"},  // from outside the interface's network
        {strKind2, ""},                                      // kind 2, only its tag, MAC and address
    };
    auto pResponder = StartScript(network, script);

    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind1 | CZPNUdpScanner::kKind2);

    ASSERT_TRUE(pResponder->WaitDone(10000));
    EXPECT_THAT(result.kind1, ElementsAre("10.77.0.41", "10.77.0.42", "10.77.0.43"));
    EXPECT_THAT(result.kind2, ElementsAre("10.78.0.44"));
    EXPECT_EQ(4, result.nFound);
    // The empty datagram never reaches the handler as bytes; the other three are refused.
    EXPECT_GE(result.nIgnored, 3);
}

TEST(NetworkDiscoveryTest, FloodOfRepeatsAndGarbageStillFindsTheOneDevice)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    std::vector<ScriptedResponder::Datagram> script;
    const std::string strValid = Kind1Answer(0x51, {10, 77, 0, 51});
    for (int i = 0; i < 10000; ++i) {
        // Every 50th a real answer among garbage of every length up to a full Ethernet frame.
        if (i % 50 == 0)
            script.push_back({strValid, ""});
        else
            script.push_back(
                {std::string(static_cast<std::size_t>(i % 1472), static_cast<char>('A' + i % 26)), ""});
    }
    auto pResponder = StartScript(network, script);

    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind1);

    ASSERT_TRUE(pResponder->WaitDone(30000));
    EXPECT_EQ(1, result.nFound);
    EXPECT_THAT(result.both, ElementsAre("10.77.0.51"));
}

TEST(NetworkDiscoveryTest, FloodOfDistinctDevicesStaysWithinTheCap)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    std::vector<ScriptedResponder::Datagram> script;
    for (int i = 0; i < 10000; ++i) {
        std::string strAnswer =
            Kind1Answer(static_cast<unsigned char>(i),
                        {10, 77, static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i)});
        script.push_back({strAnswer, ""});
    }
    auto pResponder = StartScript(network, script);

    const ScanResult result = ScanIn(network, CZPNUdpScanner::kKind1);

    ASSERT_TRUE(pResponder->WaitDone(30000));
    EXPECT_GT(result.nFound, 0);
    EXPECT_LE(result.nFound, static_cast<int>(CZPNUdpScanner::kMaxDevices));
    EXPECT_EQ(result.nFound, static_cast<int>(result.both.size()));
}

TEST(NetworkDiscoveryTest, PortListScansTheKindOfEachNetworkBit)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    auto pKind1 = StartPrinter(network, CDiscoveryResponder::kKind1, "02:00:00:00:00:11", "10.77.0.50");
    auto pKind2 = StartPrinter(network, CDiscoveryResponder::kKind2, "02:00:00:00:00:22", "10.78.0.9");
    std::vector<std::string> wired;
    std::vector<std::string> wireless;
    ASSERT_TRUE(network.RunIn(Side::Scanner, [&] {
        wired = ListItems(GetPortList(kPortTypeNet));
        wireless = ListItems(GetPortList(kPortTypeWifi));
    }));
    EXPECT_THAT(wired, ElementsAre("10.77.0.50"));
    EXPECT_THAT(wireless, ElementsAre("10.78.0.9"));
}

TEST(NetworkDiscoveryTest, EmulatorProgramAnswersWithItsMacAndAddress)
{
    PrivateNetwork network;
    REQUIRE_PRIVATE_NETWORK(network);
    const std::string strCommand =
        "exec ip netns exec " + network.Name(Side::Printers) + " " + LABEL_PRINTER_EMULATOR +
        " --listen 127.0.0.1:0 --discovery 3 --mac 02:AB:CD:00:00:01 --address 10.77.0.99";
    int fdOut[2];
    ASSERT_EQ(0, ::pipe(fdOut));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(fdOut[1], STDOUT_FILENO);
        ::close(fdOut[0]);
        ::close(fdOut[1]);
        ::execl("/bin/sh", "sh", "-c", strCommand.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fdOut[1]);
    // The program says so once it answers; its standard input stays the test's.
    std::FILE* pOut = ::fdopen(fdOut[0], "r");
    char line[256] = {};
    const bool bAnswering = std::fgets(line, sizeof(line), pOut) != nullptr;
    EXPECT_THAT(line, ::testing::HasSubstr("answering discovery kinds 3 as 02:AB:CD:00:00:01 10.77.0.99"));

    const ScanResult result = bAnswering ? ScanIn(network, 3) : ScanResult{};
    ::kill(pid, SIGTERM);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    std::fclose(pOut);
    EXPECT_THAT(result.both, ElementsAre("10.77.0.99"));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
}

TEST(NetworkDiscoveryTest, DeviceMapStopsGrowingAtItsCap)
{
    // Answers handed straight to the handler: no scan, nothing sent.
    CZPNUdpScanner scanner;
    const int nOffered = static_cast<int>(CZPNUdpScanner::kMaxDevices) + 500;
    for (int i = 0; i < nOffered; ++i) {
        const std::string strAnswer =
            Kind1Answer(0x01, {10, static_cast<unsigned char>(i >> 16), static_cast<unsigned char>(i >> 8),
                               static_cast<unsigned char>(i)});
        scanner.HandleAnswer(reinterpret_cast<const unsigned char*>(strAnswer.data()),
                             static_cast<int>(strAnswer.size()), 0);
    }
    // A device already known still answers without being counted as dropped.
    const std::string strKnown = Kind1Answer(0x01, {10, 0, 0, 0});
    scanner.HandleAnswer(reinterpret_cast<const unsigned char*>(strKnown.data()),
                         static_cast<int>(strKnown.size()), 0);

    EXPECT_EQ(static_cast<int>(CZPNUdpScanner::kMaxDevices),
              scanner.GetList(CZPNUdpScanner::kKind1).GetCount());
    EXPECT_EQ(500, scanner.GetIgnoredCount());
}

TEST(NetworkDiscoveryTest, EmulatorRefusesToAnswerOnTheHostNetwork)
{
    // The test thread is on the host's network: the responder must not open anything there.
    CDiscoveryResponder responder;
    EXPECT_FALSE(responder.Start());
    EXPECT_THAT(responder.GetLastError().GetBuffer(), ::testing::HasSubstr("network namespace"));
}

}  // namespace
