// A plain blocking TCP client on 127.0.0.1 for the server's wire tests: sends bytes as it is told and
// reads the answer up to the server's close, or one answer at a time by its Content-Length on a
// connection the server keeps. One test thread per client.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

class LoopbackClient
{
public:
    // How long a read waits for the server before the test gives up on it: a guard against a hang,
    // far beyond any answer's time, not a measure.
    static constexpr int kGuardMs = 15000;

    explicit LoopbackClient(int nPort, int nReceiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (nReceiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof(nReceiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<unsigned short>(nPort));
        m_bConnected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~LoopbackClient() { Close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool IsConnected() const { return m_bConnected; }
    int GetFd() const { return m_fd; }

    // Sends every byte; false when the server has gone.
    bool Send(const std::string& bytes) const
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t sent = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            at += static_cast<std::size_t>(sent);
        }
        return true;
    }

    // Everything the server sends until it closes; *pbClosed tells whether the close came.
    std::string ReadToClose(bool* pbClosed = nullptr) const
    {
        std::string text;
        char buffer[65536];
        bool bClosed = false;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, kGuardMs) <= 0) break;
            const ssize_t received = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (received < 0 && errno == EINTR) continue;
            if (received <= 0) {
                bClosed = true;
                break;
            }
            text.append(buffer, static_cast<std::size_t>(received));
        }
        if (pbClosed != nullptr) *pbClosed = bClosed;
        return text;
    }

    // The next answer whole (its headers and the body its Content-Length announces), or empty when the
    // connection closes first. Bytes of the answers after it stay for the next call.
    std::string ReadAnswer()
    {
        std::size_t end = m_strUnread.find("\r\n\r\n");
        while (end == std::string::npos) {
            if (!ReadMore()) return {};
            end = m_strUnread.find("\r\n\r\n");
        }
        const std::size_t lengthAt = m_strUnread.substr(0, end).find("\r\nContent-Length: ");
        const std::size_t whole =
            end + 4 + (lengthAt == std::string::npos ? 0 : std::stoul(m_strUnread.substr(lengthAt + 18)));
        while (m_strUnread.size() < whole) {
            if (!ReadMore()) return {};
        }
        std::string answer = m_strUnread.substr(0, whole);
        m_strUnread.erase(0, whole);
        return answer;
    }

    // True when the server closes the connection with nothing more sent.
    bool ClosesWithNothingMore()
    {
        while (ReadMore()) {
        }
        return m_bClosedByServer && m_strUnread.empty();
    }

    // True when nothing (no byte, no close) comes from the server for the milliseconds given.
    bool IsQuietFor(int nMs) const
    {
        pollfd entry{m_fd, POLLIN, 0};
        return ::poll(&entry, 1, nMs) == 0;
    }

    // True when the server closes the connection without answering anything.
    bool ClosedWithoutAnswer() const
    {
        bool bClosed = false;
        const std::string text = ReadToClose(&bClosed);
        return bClosed && text.empty();
    }

    void Close()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    // Reads what comes next onto the unread bytes: false at the close (or after the guard time).
    bool ReadMore()
    {
        char buffer[65536];
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, kGuardMs) <= 0) return false;
            const ssize_t received = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (received < 0 && errno == EINTR) continue;
            if (received <= 0) {
                m_bClosedByServer = true;
                return false;
            }
            m_strUnread.append(buffer, static_cast<std::size_t>(received));
            return true;
        }
    }

    int m_fd = -1;
    bool m_bConnected = false;
    bool m_bClosedByServer = false;
    std::string m_strUnread;
};
