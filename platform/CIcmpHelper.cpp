#include "CIcmpHelper.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "CNetSocket.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

std::atomic<int> g_nSocketKind{CIcmpHelper::kKindUnknown};
// Tells apart the echoes of several ports pinging at once over raw sockets, which all see every reply.
std::atomic<unsigned> g_nSequence{0};

constexpr int kEchoHeaderSize = 8;
// Room for an IP header with options and an echo reply, which is all a reply without payload holds.
constexpr int kReplyBufferSize = 128;

std::uint16_t Checksum(const unsigned char* pBytes, int nLength)
{
    std::uint32_t sum = 0;
    for (int i = 0; i + 1 < nLength; i += 2)
        sum += static_cast<std::uint32_t>(pBytes[i] << 8 | pBytes[i + 1]);
    if (nLength % 2 != 0) sum += static_cast<std::uint32_t>(pBytes[nLength - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void CloseFd(int fd)
{
    if (fd >= 0) ::close(fd);
}

// The offset of the echo reply inside a received packet, -1 when the packet is too short or holds
// something else. A raw socket delivers the IP header in front of it, a datagram socket only the ICMP
// message.
int EchoReplyOffset(const unsigned char* pPacket, int nLength, bool withIpHeader)
{
    int offset = 0;
    if (withIpHeader) {
        if (nLength < 20) return -1;
        offset = (pPacket[0] & 0x0F) * 4;
    }
    if (nLength - offset < kEchoHeaderSize || pPacket[offset] != ICMP_ECHOREPLY) return -1;
    return offset;
}

unsigned short ReadBigEndian16(const unsigned char* pBytes)
{
    return static_cast<unsigned short>(pBytes[0] << 8 | pBytes[1]);
}

}  // namespace

CIcmpHelper::SocketKind CIcmpHelper::GetSocketKind()
{
    int kind = g_nSocketKind.load();
    if (kind != kKindUnknown) return static_cast<SocketKind>(kind);
    kind = kKindNone;
    int error = 0;
    for (SocketKind candidate : {kKindDatagram, kKindRaw}) {
        const int fd = OpenSocket(candidate);
        if (fd >= 0) {
            CloseFd(fd);
            kind = candidate;
            break;
        }
        error = errno;
    }
    static const char* const kNames[] = {"", "an ICMP datagram socket", "a raw ICMP socket", "none"};
    int expected = kKindUnknown;
    if (g_nSocketKind.compare_exchange_strong(expected, kind)) {
        TRACE("CIcmpHelper::GetSocketKind", "echo requests use %s", kNames[kind]);
        if (kind == kKindNone) {
            TRACE_ERROR("CIcmpHelper::GetSocketKind",
                        "no ICMP socket can be opened (%s): network ports skip the ping check",
                        std::strerror(error));
        }
    }
    return static_cast<SocketKind>(g_nSocketKind.load());
}

int CIcmpHelper::OpenSocket(SocketKind kind)
{
    const int type = kind == kKindDatagram ? SOCK_DGRAM : SOCK_RAW;
    if (kind != kKindDatagram && kind != kKindRaw) return -1;
    return ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
}

int CIcmpHelper::Ping(const XStringA& address, int nWaitMs, int wakeFd)
{
    const SocketKind kind = GetSocketKind();
    if (kind == kKindNone) return kUnavailable;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    unsigned nAddress = 0;
    if (!CNetSocket::ParseIPv4(address, &nAddress)) return -1;
    peer.sin_addr.s_addr = nAddress;

    const int fd = OpenSocket(kind);
    if (fd < 0) return -1;
    // The kernel puts its own identifier into echoes of a datagram socket and hands back only the
    // replies that belong to it; a raw socket keeps ours and sees every reply.
    const unsigned sequence = ++g_nSequence;
    const auto identifier = static_cast<unsigned short>((::getpid() ^ (sequence >> 16)) & 0xFFFF);
    unsigned char request[kEchoHeaderSize] = {ICMP_ECHO, 0, 0, 0};
    request[4] = static_cast<unsigned char>(identifier >> 8);
    request[5] = static_cast<unsigned char>(identifier & 0xFF);
    request[6] = static_cast<unsigned char>((sequence >> 8) & 0xFF);
    request[7] = static_cast<unsigned char>(sequence & 0xFF);
    const std::uint16_t checksum = Checksum(request, kEchoHeaderSize);
    request[2] = static_cast<unsigned char>(checksum >> 8);
    request[3] = static_cast<unsigned char>(checksum & 0xFF);

    const std::int64_t start = GetTickCountMs();
    ssize_t sent;
    do {
        sent =
            ::sendto(fd, request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer));
    } while (sent < 0 && errno == EINTR);
    int result = -1;
    if (sent == static_cast<ssize_t>(sizeof(request))) {
        result = WaitForReply(fd, kind, peer.sin_addr.s_addr, identifier,
                              static_cast<unsigned short>(sequence), nWaitMs, wakeFd);
        if (result >= 0) result = static_cast<int>(GetTickCountMs() - start);
    }
    CloseFd(fd);
    return result;
}

int CIcmpHelper::WaitForReply(int fd, SocketKind kind, unsigned address, unsigned short identifier,
                              unsigned short sequence, int nWaitMs, int wakeFd)
{
    const std::int64_t deadline = GetTickCountMs() + nWaitMs;
    for (;;) {
        const std::int64_t left = deadline - GetTickCountMs();
        if (left <= 0) return -1;
        pollfd entries[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(entries, wakeFd >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        if (wakeFd >= 0 && (entries[1].revents & POLLIN) != 0) return -1;

        unsigned char packet[kReplyBufferSize];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t length =
            ::recvfrom(fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return -1;
        }
        const int offset = EchoReplyOffset(packet, static_cast<int>(length), kind == kKindRaw);
        if (offset < 0 || from.sin_addr.s_addr != address) continue;
        if (ReadBigEndian16(packet + offset + 6) != sequence) continue;
        if (kind == kKindRaw && ReadBigEndian16(packet + offset + 4) != identifier) continue;
        return 0;
    }
}
