/*
 * Serves the emulator's clients from one poll loop. Listen or OpenPty prepares the descriptors,
 * then Run repeats a cycle until told to stop: take the owner's commands, apply them, report them
 * applied, wait in poll, serve the ready connections and accept new ones last. Bytes read pass
 * through the connection's matcher, which splits them into record bytes for the owner and queries,
 * whose answers gather in strOut until Flush has sent them. The connection list has no lock, so
 * nothing else may touch it while Run is active; Wake uses only the eventfd.
 */
#include "CEmulatorLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// While refusing is lifted but the port cannot be bound again yet, retry this often.
constexpr int kRebindRetryMs = 100;

// Repeats a system call that a signal interrupted. Any other failure comes back with errno as the
// call left it, which callers test for EAGAIN.
template <class Call>
auto RetryEintr(Call call)
{
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Reads errno, so it has to run before a cleanup call such as close, which may overwrite it.
XStringA ErrnoText(const char* pWhat)
{
    XStringA text;
    text.Format("%s: %s", pWhat, std::strerror(errno));
    return text;
}

// Setting -1 makes a second call harmless and keeps a number the system may since have reused from
// being closed. Run also relies on it, because poll skips negative descriptors.
void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool IsLoopback(const in_addr& addr)
{
    return (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace

CEmulatorLink::CEmulatorLink(IEmulatorLinkOwner& owner) : m_owner(owner), m_vecReadBuffer(kReadSize)
{
    // Nonblocking, so neither Wake nor the read in Run can stall. A failure leaves -1, which
    // Listen and OpenPty report.
    m_fdWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CEmulatorLink::~CEmulatorLink()
{
    // Closing connections still calls the owner with held bytes and new counts, so the owner must
    // be intact here.
    CloseAll(false);
    CloseListener();
    CloseFd(m_fdPtySlave);
    CloseFd(m_fdWake);
}

bool CEmulatorLink::Listen(const XStringA& strAddress, int nPort, int nReceiveBuffer, XStringA& strError)
{
    m_addrListen = {};
    m_addrListen.sin_family = AF_INET;
    // inet_pton takes only dotted numbers and returns 1 on success, so a host name such as
    // localhost is refused too.
    if (::inet_pton(AF_INET, strAddress.GetBuffer(), &m_addrListen.sin_addr) != 1 ||
        !IsLoopback(m_addrListen.sin_addr)) {
        strError.Format("refusing to listen on '%@': only IPv4 addresses in 127.0.0.0/8 are served",
                        strAddress);
        return false;
    }
    if (nPort < 0 || nPort > 65535) {
        strError.Format("invalid TCP port %d", nPort);
        return false;
    }
    if (m_fdWake < 0) {
        strError = "eventfd could not be made";
        return false;
    }
    // The range check above keeps the cast from wrapping: 65536 would become 0 and pick a free
    // port.
    m_addrListen.sin_port = htons(static_cast<std::uint16_t>(nPort));
    m_nReceiveBuffer = nReceiveBuffer;
    if (!OpenListener(strError)) return false;
    // Later re-opens (after refusing) must come back on the same port, also when 0 picked it.
    sockaddr_in bound{};
    socklen_t nLength = sizeof(bound);
    ::getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&bound), &nLength);
    m_addrListen.sin_port = bound.sin_port;
    // Host order for callers. A nonzero value also tells ApplyAcceptMode that there is a TCP
    // listener to manage.
    m_nPort = ntohs(bound.sin_port);
    return true;
}

bool CEmulatorLink::OpenListener(XStringA& strError)
{
    // Accept loops until nothing is waiting, so the listener must be nonblocking or that loop
    // would stall the service thread.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        strError = ErrnoText("socket");
        return false;
    }
    // Address reuse lets the listener come back on its port while earlier connections of that port
    // linger in TIME_WAIT.
    const int nOn = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
    // Set on the listener so every accepted connection starts with it.
    if (m_nReceiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &m_nReceiveBuffer, sizeof(m_nReceiveBuffer));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&m_addrListen), sizeof(m_addrListen)) != 0 ||
        ::listen(fd, 16) != 0) {
        strError = ErrnoText("bind/listen");
        ::close(fd);
        return false;
    }
    m_fdListen = fd;
    return true;
}

void CEmulatorLink::CloseListener()
{
    CloseFd(m_fdListen);
}

bool CEmulatorLink::OpenPty(XStringA& strPath, XStringA& strError)
{
    if (m_fdWake < 0) {
        strError = "eventfd could not be made";
        return false;
    }
    // O_NOCTTY keeps the terminal from becoming the process's controlling one. The client side can
    // be opened only after grantpt and unlockpt.
    const int fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fdMaster < 0 || ::grantpt(fdMaster) != 0 || ::unlockpt(fdMaster) != 0) {
        strError = ErrnoText("posix_openpt");
        if (fdMaster >= 0) ::close(fdMaster);
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(fdMaster, name, sizeof(name)) != 0) {
        strError = ErrnoText("ptsname_r");
        ::close(fdMaster);
        return false;
    }
    // Holding the client side open keeps the master from reporting a hang-up between clients; raw mode
    // keeps the line discipline from echoing the answers back or waiting for whole lines.
    m_fdPtySlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (m_fdPtySlave < 0 || ::tcgetattr(m_fdPtySlave, &settings) != 0) {
        strError = ErrnoText("open pty");
        ::close(fdMaster);
        CloseFd(m_fdPtySlave);
        return false;
    }
    ::cfmakeraw(&settings);
    ::tcsetattr(m_fdPtySlave, TCSANOW, &settings);
    ::fcntl(fdMaster, F_SETFL, ::fcntl(fdMaster, F_GETFL) | O_NONBLOCK);

    // The master joins the list like a TCP connection, so reading, answering and closing share one
    // path. It counts as open but not as accepted.
    auto pConnection = std::make_unique<Connection>();
    pConnection->fd = fdMaster;
    pConnection->bPersistent = true;
    m_vecConnections.push_back(std::move(pConnection));
    strPath = name;
    ReportCounts();
    return true;
}

void CEmulatorLink::Wake()
{
    // An eventfd takes eight bytes and adds them to its counter, so several wakes before the next
    // read merge into one and none is lost.
    const std::uint64_t nOne = 1;
    if (m_fdWake >= 0) RetryEintr([&] { return ::write(m_fdWake, &nOne, sizeof(nOne)); });
}

// The eventfd stays readable until it is read, so a command given between TakeCommands and poll
// ends that poll at once and is taken in the next cycle.
void CEmulatorLink::Run()
{
    std::vector<pollfd> vecPoll;
    for (;;) {
        const EmulatorCommands commands = m_owner.TakeCommands();
        if (commands.bStop) break;
        // Closing comes before queueing, so unasked bytes taken in the same cycle go only to
        // connections that remain.
        if (commands.bCloseConnections) CloseAll(true);
        if (!commands.strUnasked.empty()) {
            for (const auto& pConnection : m_vecConnections) pConnection->strOut += commands.strUnasked;
        }
        // -1 waits without limit; a pending rebind or the read rate may shorten it below.
        int nTimeoutMs = -1;
        ApplyAcceptMode(commands.acceptMode == EmulatorAcceptMode::Refuse, nTimeoutMs);
        // Reported once closing and the accept mode are done, so a caller released by it meets the
        // new behaviour. Unasked bytes are only queued by then and go out after poll reports
        // POLLOUT.
        m_owner.CommandsApplied(commands.nSeq);
        const bool bHeldBack = IsReadHeldBack(nTimeoutMs);
        const bool bReading = commands.bReading && !bHeldBack;

        // Slot 0 the wake event, slot 1 the listener (when open), then one per connection. A connection
        // the read rate holds back, with nothing to send, is left out of the wait (its fd -1), so that
        // a hang-up on it cannot end the wait over and over.
        vecPoll.clear();
        vecPoll.push_back({m_fdWake, POLLIN, 0});
        // A closed listener is -1, which poll ignores, so connection i keeps slot i + 2 either
        // way.
        vecPoll.push_back({m_fdListen, POLLIN, 0});
        for (const auto& pConnection : m_vecConnections) {
            short nEvents = 0;
            if (bReading) nEvents |= POLLIN;
            if (!pConnection->strOut.empty()) nEvents |= POLLOUT;
            const bool bLeftOut = bHeldBack && nEvents == 0;
            vecPoll.push_back({bLeftOut ? -1 : pConnection->fd, nEvents, 0});
        }
        if (RetryEintr([&] { return ::poll(vecPoll.data(), vecPoll.size(), nTimeoutMs); }) < 0) break;

        if (vecPoll[0].revents != 0) {
            std::uint64_t nCount = 0;
            // Reading resets the counter to zero; otherwise every later poll would return at once.
            RetryEintr([&] { return ::read(m_fdWake, &nCount, sizeof(nCount)); });
        }
        // Connections first, by index from the end, so closing one does not shift those not yet seen.
        for (std::size_t i = m_vecConnections.size(); i-- > 0;) {
            const short nRevents = vecPoll[i + 2].revents;
            Connection& connection = *m_vecConnections[i];
            bool bKeep = true;
            // Readable bytes are taken before a hang-up counts, so what a client sent just before
            // leaving is still recorded; the end then shows as a read of 0.
            if (nRevents & POLLIN) bKeep = ReadFrom(connection);
            if (bKeep && (nRevents & POLLOUT)) bKeep = Flush(connection);
            if (bKeep && (nRevents & (POLLERR | POLLNVAL))) bKeep = false;
            // A hang-up with reading paused is noticed once reading resumes.
            if (bKeep && (nRevents & POLLHUP) && !(nRevents & POLLIN) && bReading) bKeep = false;
            if (!bKeep) CloseConnection(i);
        }
        // Accepting comes last because a connection added before the loop above would have no
        // entry in vecPoll.
        if (m_fdListen >= 0 && vecPoll[1].fd == m_fdListen && (vecPoll[1].revents & POLLIN))
            Accept(commands.acceptMode == EmulatorAcceptMode::CloseAtOnce);
    }
}

void CEmulatorLink::ApplyAcceptMode(bool bRefuse, int& nTimeoutMs)
{
    if (m_nPort == 0) return;  // serving a pty
    if (bRefuse) {
        // Nobody listening: a connect gets a reset, as from a printer whose server is down.
        CloseListener();
        return;
    }
    // Run calls this in every cycle; with the listener already open there is nothing to do.
    if (m_fdListen >= 0) return;
    XStringA strError;
    if (!OpenListener(strError)) {
        m_owner.SetError(strError);
        // Set before IsReadHeldBack runs, which keeps the smaller of both waits.
        nTimeoutMs = kRebindRetryMs;
    }
}

void CEmulatorLink::Accept(bool bCloseAtOnce)
{
    for (;;) {
        const int fd =
            RetryEintr([&] { return ::accept4(m_fdListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); });
        if (fd < 0) return;  // nothing more waiting (or the peer gave up meanwhile)
        // Counted even when closed at once below, so the total covers turned-away clients too.
        ++m_nAccepted;
        if (bCloseAtOnce || static_cast<int>(m_vecConnections.size()) >= kMaxConnections) {
            ::close(fd);
        } else {
            auto pConnection = std::make_unique<Connection>();
            pConnection->fd = fd;
            m_vecConnections.push_back(std::move(pConnection));
        }
        ReportCounts();
    }
}

bool CEmulatorLink::IsReadHeldBack(int& nTimeoutMs) const
{
    if (m_nReadRate == 0) return false;
    // Rounded up: with 0.4 ms left, rounding down would give 0 and let the read through early.
    // m_nextRead starts at the clock's epoch, so the first read is not held back.
    const auto nLeft =
        std::chrono::ceil<std::chrono::milliseconds>(m_nextRead - std::chrono::steady_clock::now());
    if (nLeft.count() <= 0) return false;
    const int nLeftMs = static_cast<int>(nLeft.count());
    // A negative timeout means no limit and must not win the minimum: -1 with 40 ms left gives 40,
    // and 100 with 40 left also gives 40.
    nTimeoutMs = nTimeoutMs < 0 ? nLeftMs : std::min(nTimeoutMs, nLeftMs);
    return true;
}

bool CEmulatorLink::ReadFrom(Connection& connection)
{
    // With a read rate, a tenth of a second's worth at a time, and the next read once that is "printed".
    std::size_t nWanted = m_vecReadBuffer.size();
    // At 9600 bytes a second this asks for 960; rates below 10 still ask for one byte, since a
    // read of 0 bytes would look like the end of the stream.
    if (m_nReadRate > 0) nWanted = std::min(nWanted, static_cast<std::size_t>(std::max(m_nReadRate / 10, 1)));
    const ssize_t nRead = RetryEintr([&] { return ::read(connection.fd, m_vecReadBuffer.data(), nWanted); });
    if (nRead < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (nRead == 0) return false;
    if (m_nReadRate > 0) {
        // 960 bytes at 9600 a second give 100000 microseconds. The product needs 64 bits: a full
        // buffer of 65536 bytes makes 65536000000.
        m_nextRead = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(static_cast<std::int64_t>(nRead) * 1000000 / m_nReadRate);
    }
    std::string strRecord;
    std::vector<int> vecQueries;
    connection.matcher.Feed(m_vecReadBuffer.data(), static_cast<std::size_t>(nRead), strRecord, vecQueries);
    // Recorded before answering, so a client that has its answer can rely on the bytes it sent
    // ahead of the query being in the record.
    if (!strRecord.empty()) m_owner.Record(strRecord.data(), strRecord.size());
    for (int nQuery : vecQueries) connection.strOut += m_owner.Answer(nQuery);
    // Tries to send at once; whatever does not fit stays in strOut for a later POLLOUT.
    return connection.strOut.empty() || Flush(connection);
}

// True means the connection is still usable, not that all is sent: on EAGAIN the rest stays in
// strOut, and Run asks for POLLOUT while it is not empty.
bool CEmulatorLink::Flush(Connection& connection)
{
    while (!connection.strOut.empty()) {
        // The pty is no socket and needs write. For sockets, MSG_NOSIGNAL turns a vanished peer
        // into an EPIPE error instead of a signal that would end the process.
        const ssize_t nSent = RetryEintr([&] {
            return connection.bPersistent
                       ? ::write(connection.fd, connection.strOut.data(), connection.strOut.size())
                       : ::send(connection.fd, connection.strOut.data(), connection.strOut.size(),
                                MSG_NOSIGNAL);
        });
        if (nSent < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        connection.strOut.erase(0, static_cast<std::size_t>(nSent));
    }
    return true;
}

void CEmulatorLink::CloseConnection(std::size_t nIndex)
{
    Connection& connection = *m_vecConnections[nIndex];
    // An unfinished query such as "^PI" at the end of the stream was ordinary data after all and
    // goes into the record.
    const std::string strHeld = connection.matcher.Flush();
    if (!strHeld.empty()) m_owner.Record(strHeld.data(), strHeld.size());
    ::close(connection.fd);
    // Shifts the later connections down by one, so callers that loop must go from the end.
    m_vecConnections.erase(m_vecConnections.begin() + static_cast<std::ptrdiff_t>(nIndex));
    ReportCounts();
}

void CEmulatorLink::CloseAll(bool bKeepPersistent)
{
    for (std::size_t i = m_vecConnections.size(); i-- > 0;) {
        if (!bKeepPersistent || !m_vecConnections[i]->bPersistent) CloseConnection(i);
    }
}

void CEmulatorLink::ReportCounts()
{
    m_owner.SetConnectionCounts(m_nAccepted, static_cast<int>(m_vecConnections.size()));
}
