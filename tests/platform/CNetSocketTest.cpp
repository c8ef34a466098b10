#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CIcmpHelper.h"
#include "CNetSocket.h"
#include "CWakeEvent.h"
#include "PortFailure.h"

namespace {

// A listening socket on 127.0.0.1 with a free port, standing in for a printer's server.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    int Port() const { return m_nPort; }
    int Accept() const { return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int m_fd = -1;
    int m_nPort = 0;
};

bool Connect(CNetSocket& socket, int nPort)
{
    if (socket.Create() != 0) return false;
    const int nResult = socket.StartConnect("127.0.0.1", nPort);
    if (nResult != 0 && nResult != -EINPROGRESS) return false;
    return socket.WaitWritable(2000, -1, nullptr) == NetWait::kReady && socket.TakePendingError() == 0;
}

TEST(CNetSocketTest, ParsesOnlyDottedIPv4Addresses)
{
    struct Case
    {
        const char* text;
        bool bValid;
    };
    const Case cases[] = {
        {"127.0.0.1", true},   {"0.0.0.0", true}, {"255.255.255.255", true}, {"192.168.000.010", true},
        {"256.1.1.1", false},  {"1.2.3", false},  {"1.2.3.4.5", false},      {"1..2.3", false},
        {"1.2.3.", false},     {".1.2.3", false}, {"1.2.3.4 ", false},       {"a.b.c.d", false},
        {"1.2.3.0004", false}, {"", false},       {"-1.2.3.4", false},       {"1.2.3.4:9100", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned nAddress = 0xFFFFFFFF;
        EXPECT_EQ(c.bValid, CNetSocket::ParseIPv4(c.text, &nAddress));
    }
    unsigned nAddress = 0;
    ASSERT_TRUE(CNetSocket::ParseIPv4("127.0.0.1", &nAddress));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), nAddress);
}

TEST(CNetSocketTest, RefusesAnInvalidPeerWithoutSending)
{
    CNetSocket socket;
    ASSERT_EQ(0, socket.Create());
    EXPECT_EQ(-EINVAL, socket.StartConnect("10.0.0", 9100));
    EXPECT_EQ(-EINVAL, socket.StartConnect("127.0.0.1", 0));
    EXPECT_EQ(-EINVAL, socket.StartConnect("127.0.0.1", 65536));
}

// The peer's last answer before its close is read first; only then does the close show.
TEST(CNetSocketTest, PeerCloseShowsOnlyAfterTheLastBytesAreRead)
{
    LoopbackListener listener;
    CNetSocket socket;
    ASSERT_TRUE(Connect(socket, listener.Port()));
    const int fdPeer = listener.Accept();
    ASSERT_GE(fdPeer, 0);
    EXPECT_FALSE(socket.PeerClosed(nullptr));

    ASSERT_EQ(1, ::send(fdPeer, "A", 1, MSG_NOSIGNAL));
    ::close(fdPeer);
    ASSERT_EQ(NetWait::kReady, socket.WaitReadable(2000, -1, nullptr));
    EXPECT_EQ(1, socket.Available());
    EXPECT_FALSE(socket.PeerClosed(nullptr));
    char byte = 0;
    EXPECT_EQ(1, socket.Receive(&byte, 1));
    int nError = -1;
    EXPECT_TRUE(socket.PeerClosed(&nError));
    EXPECT_EQ(0, nError);
    EXPECT_EQ(0, socket.Receive(&byte, 1));
}

TEST(CNetSocketTest, WaitsEndWhenWokenOrTimedOut)
{
    LoopbackListener listener;
    CNetSocket socket;
    ASSERT_TRUE(Connect(socket, listener.Port()));
    CWakeEvent wake;
    ASSERT_TRUE(wake.IsValid());
    EXPECT_EQ(NetWait::kTimeout, socket.WaitReadable(20, wake.GetFd(), nullptr));
    wake.Signal();
    EXPECT_TRUE(wake.IsSignalled());
    EXPECT_EQ(NetWait::kWoken, socket.WaitReadable(5000, wake.GetFd(), nullptr));
    wake.Reset();
    EXPECT_FALSE(wake.IsSignalled());
    char byte = 0;
    EXPECT_EQ(-EAGAIN, socket.Receive(&byte, 1));
    EXPECT_EQ(0, socket.SetKeepAlive(1000, 1000));
    EXPECT_EQ(0, socket.SetLinger(5));
}

// Every failure comes back as -errno, from the calls and from the pending error alike, and reads as
// the class the ports act on.
TEST(CNetSocketTest, FailuresAreNegativeAndClassified)
{
    int nClosedPort = 0;
    {
        LoopbackListener listener;
        nClosedPort = listener.Port();
    }
    CNetSocket refused;
    ASSERT_EQ(0, refused.Create());
    const int nStart = refused.StartConnect("127.0.0.1", nClosedPort);
    int nError = nStart;
    if (nStart == -EINPROGRESS) {
        ASSERT_EQ(NetWait::kReady, refused.WaitWritable(2000, -1, nullptr));
        nError = refused.TakePendingError();
    }
    EXPECT_EQ(-ECONNREFUSED, nError);
    EXPECT_EQ(PortFailure::kOffline, ClassifyPortError(nError));

    // A peer that resets the connection.
    LoopbackListener listener;
    CNetSocket socket;
    ASSERT_TRUE(Connect(socket, listener.Port()));
    const int fdPeer = listener.Accept();
    ASSERT_GE(fdPeer, 0);
    const linger abortive{1, 0};
    ::setsockopt(fdPeer, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
    ::close(fdPeer);
    ASSERT_EQ(NetWait::kReady, socket.WaitReadable(2000, -1, nullptr));
    EXPECT_TRUE(socket.PeerClosed(&nError));
    EXPECT_EQ(-ECONNRESET, nError);
    EXPECT_EQ(PortFailure::kPeerClosed, ClassifyPortError(nError));
    char byte = 0;
    EXPECT_EQ(PortFailure::kBusy, ClassifyPortError(-EAGAIN));
    EXPECT_EQ(PortFailure::kFatal, ClassifyPortError(-EBADF));
    CNetSocket closed;
    EXPECT_EQ(PortFailure::kFatal, ClassifyPortError(closed.Receive(&byte, 1)));
}

// A send that waits for room takes what fits while the peer does not read, then reports it is busy.
TEST(CNetSocketTest, WaitingSendStopsAfterItsWaitWhenThePeerReadsNothing)
{
    LoopbackListener listener;
    CNetSocket socket;
    ASSERT_TRUE(Connect(socket, listener.Port()));
    const int fdPeer = listener.Accept();
    ASSERT_GE(fdPeer, 0);
    ASSERT_EQ(0, socket.SetSendWait(50));
    const std::string strBlock(64u << 20, 'x');
    const int nSent = socket.SendWaiting(strBlock.data(), static_cast<int>(strBlock.size()));
    EXPECT_GT(nSent, 0);
    EXPECT_LT(nSent, static_cast<int>(strBlock.size()));
    // The buffers may still grow a little; once full, the send reports busy.
    int nMore = 1;
    for (int i = 0; i < 100 && nMore > 0; ++i)
        nMore = socket.SendWaiting(strBlock.data(), static_cast<int>(strBlock.size()));
    EXPECT_EQ(-EAGAIN, nMore);
    ::close(fdPeer);
}

TEST(CIcmpHelperTest, LocalHostAnswersEchoRequests)
{
    CIcmpHelper helper;
    const int nRoundTrip = helper.Ping("127.0.0.1");
    if (CIcmpHelper::GetSocketKind() == CIcmpHelper::kKindNone) {
        std::printf("note: this system opens no ICMP socket; the ping check is skipped here\n");
        EXPECT_EQ(CIcmpHelper::kUnavailable, nRoundTrip);
        return;
    }
    EXPECT_GE(nRoundTrip, 0);
    EXPECT_LT(nRoundTrip, CIcmpHelper::kReplyWait);
    EXPECT_EQ(-1, helper.Ping("not an address"));
    // A signalled wake descriptor ends the wait for a reply.
    CWakeEvent wake;
    wake.Signal();
    EXPECT_EQ(-1, helper.Ping("127.0.0.1", CIcmpHelper::kReplyWait, wake.GetFd()));
}

}  // namespace
