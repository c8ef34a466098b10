/*
 * Moves bytes between one socket and the layer above. Incoming bytes pass through a stack chunk
 * into a local buffer, go to the receive callback in one piece and are wiped afterwards. Outgoing
 * bytes go straight to the socket while nothing is kept; the rest collects in m_strPending, which
 * SendPending drains before it carries out a postponed close or resume. The send state changes
 * under m_mutexSend, while the atomic m_bClosed decides which caller ends the session. The
 * callbacks are read without a lock, so they must be set before other threads see the session.
 */
#include "XSession.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "SecureWipe.h"
#include "TickCount.h"
#include "Trace.h"

namespace {

// Sixteen full chunks make up kMaxReadPerWake (16 * 16 KiB = 256 KiB), so a read never goes past
// that limit.
constexpr int kReceiveChunk = 16 * 1024;
// The most handed to one send call, so a huge answer does not pin the lock for long.
constexpr std::size_t kSendChunk = 1024 * 1024;

}  // namespace

XSession::~XSession()
{
    ClearPending();
}

bool XSession::Init(int fd, int nHandle, const XStringA& address, int nPort)
{
    if (fd < 0) return false;
    m_socket.Adopt(fd);
    m_hSocket = fd;
    m_nHandle = nHandle;
    m_strAddress = address;
    m_nPort = nPort;
    m_bConnected = true;
    Touch();
    return true;
}

void XSession::SetReceiveCallback(ReceiveCallback pfnReceive, void* pContext)
{
    m_pfnReceive = pfnReceive;
    m_pReceiveContext = pContext;
}

void XSession::SetOwnerCalls(std::function<void(bool, bool)> onWatch, std::function<void(int)> onClosed,
                             std::function<void()> onResume)
{
    m_onWatch = std::move(onWatch);
    m_onClosed = std::move(onClosed);
    m_onResume = std::move(onResume);
}

void XSession::Touch()
{
    m_dwLastActive = GetTickCountMs();
}

SessionRead XSession::OnRead()
{
    std::string buffer;
    buffer.reserve(1024);
    SessionRead end = SessionRead::kDrained;
    ReceiveSocket(buffer, &end);
    // After a reset ReceiveSocket has already closed the session, so bytes read just before it are
    // dropped; after the peer's close they are still delivered.
    if (!buffer.empty() && !IsClosed() && m_pfnReceive != nullptr)
        m_pfnReceive(m_pReceiveContext, *this, buffer.data(), static_cast<int>(buffer.size()));
    SecureWipe(buffer.data(), buffer.size());
    return end;
}

void XSession::Resume()
{
    if (!IsClosed() && m_pfnReceive != nullptr) m_pfnReceive(m_pReceiveContext, *this, nullptr, 0);
}

void XSession::AskResume()
{
    if (!IsClosed() && m_onResume) m_onResume();
}

bool XSession::ResumeWhenSent()
{
    // The test and the flag share one lock with SendPending; otherwise the last byte could go out
    // between them and the resume would never come.
    std::lock_guard<std::mutex> lock(m_mutexSend);
    if (m_nPendingSent == m_strPending.size()) return false;
    m_bResumeWhenSent = true;
    return true;
}

void XSession::PauseReading(bool bPause)
{
    std::lock_guard<std::mutex> lock(m_mutexSend);
    if (IsClosed() || m_bReadPaused == bPause) return;
    m_bReadPaused = bPause;
    if (m_onWatch) m_onWatch(!bPause, m_nPendingSent < m_strPending.size());
}

void XSession::RestartRequestClock(bool bBegun)
{
    Touch();
    // Zero means that no byte of the next request has come yet; ReceiveSocket then stamps the time
    // when one does.
    m_dwFirstReceived = bBegun ? m_dwLastActive.load() : 0;
}

int XSession::ReceiveSocket(std::string& buffer, SessionRead* pEnd)
{
    char chunk[kReceiveChunk];
    int nTotal = 0;
    int nUsed = 0;  // how much of the chunk ever held bytes, the part to wipe
    *pEnd = SessionRead::kDrained;
    while (nTotal < kMaxReadPerWake) {
        const int received = m_socket.Receive(chunk, kReceiveChunk);
        if (received > 0) {
            buffer.append(chunk, static_cast<std::size_t>(received));
            nTotal += received;
            nUsed = std::max(nUsed, received);
            // A read that did not fill the chunk took what was there; asking again would only meet
            // EAGAIN (the next wait reports what comes later).
            if (received < kReceiveChunk) break;
            continue;
        }
        if (received == 0) {
            *pEnd = SessionRead::kPeerClosed;
        } else if (received == -ECONNRESET) {
            TRACE_ERROR("XSession::ReceiveSocket", "handle : %d, WSAECONNRESET", m_nHandle);
            *pEnd = SessionRead::kReset;
        } else if (received != -EAGAIN) {
            *pEnd = SessionRead::kFailed;
        }
        break;
    }
    // nUsed is the largest read, not the last: after 16384 bytes and then 100, all 16384 are
    // wiped.
    SecureWipe(chunk, static_cast<std::size_t>(nUsed));
    if (nTotal > 0) {
        Touch();
        // Set only while zero, so later bytes of the same request do not push its start forward.
        if (m_dwFirstReceived.load() == 0) m_dwFirstReceived = m_dwLastActive.load();
    }
    if (*pEnd == SessionRead::kReset) Close(false);
    return nTotal;
}

int XSession::Send(const void* pData, int nLength)
{
    if (pData == nullptr || nLength <= 0) return 0;
    std::lock_guard<std::mutex> lock(m_mutexSend);
    if (IsClosed()) return -1;
    const char* bytes = static_cast<const char*>(pData);
    int sent = 0;
    // Bytes already waiting go first, so nothing is sent out of order.
    const bool bNoneKept = m_nPendingSent == m_strPending.size();
    if (bNoneKept) {
        sent = m_socket.Send(bytes, nLength);
        if (sent == -EAGAIN) sent = 0;
        if (sent < 0) return -1;
        if (sent > 0) Touch();
    }
    // If the socket takes 60000 of 100000 bytes, 40000 are kept and the result is still 100000.
    // Room to send is asked for only when the first bytes are kept, as later ones find that watch
    // already on.
    if (sent < nLength) {
        m_strPending.append(bytes + sent, static_cast<std::size_t>(nLength - sent));
        // The manage thread sends the rest as the socket makes room.
        if (bNoneKept && m_onWatch) m_onWatch(!m_bReadPaused, true);
    }
    return nLength;
}

void XSession::SendPending()
{
    bool bClose = false;
    bool bGraceful = false;
    bool bResume = false;
    {
        std::lock_guard<std::mutex> lock(m_mutexSend);
        bool bFailed = false;
        while (m_nPendingSent < m_strPending.size()) {
            const std::size_t count = std::min(m_strPending.size() - m_nPendingSent, kSendChunk);
            const int sent = m_socket.Send(m_strPending.data() + m_nPendingSent, static_cast<int>(count));
            if (sent == -EAGAIN) break;
            if (sent < 0) {
                bFailed = true;
                break;
            }
            // Only the offset advances; the sent bytes stay in the string until all are out, which
            // avoids shifting the remainder after every partial send.
            m_nPendingSent += static_cast<std::size_t>(sent);
            Touch();
        }
        if (bFailed) {
            TRACE_ERROR("XSession::SendPending", "handle : %d, Send error %d/%d", m_nHandle,
                        static_cast<int>(m_nPendingSent), static_cast<int>(m_strPending.size()));
            ClearPending();
            bClose = true;
        } else if (m_nPendingSent == m_strPending.size()) {
            ClearPending();
            if (m_onWatch) m_onWatch(!m_bReadPaused, false);
            bClose = m_bCloseWhenSent;
            bGraceful = m_bCloseGraceful;
            // Clearing the flag while reading it makes one request give one resume.
            bResume = std::exchange(m_bResumeWhenSent, false);
        }
    }
    // Runs after the lock is released, because both calls reach the owner's callbacks. A close
    // takes precedence over a resume.
    if (bClose)
        Close(bGraceful);
    else if (bResume)
        AskResume();
}

bool XSession::HasPendingOutput() const
{
    std::lock_guard<std::mutex> lock(m_mutexSend);
    return m_nPendingSent < m_strPending.size();
}

void XSession::CloseWhenSent(bool bGraceful)
{
    {
        std::lock_guard<std::mutex> lock(m_mutexSend);
        if (m_nPendingSent < m_strPending.size()) {
            m_bCloseWhenSent = true;
            m_bCloseGraceful = bGraceful;
            return;
        }
    }
    Close(bGraceful);
}

void XSession::Close(bool bGraceful)
{
    // Threads may race to close; the exchange lets only the first through, so m_onClosed is called
    // once.
    if (m_bClosed.exchange(true)) return;
    m_bConnected = false;
    TRACE("XSession::Close", "closesocket:%d, IP : %s, port : %d", m_nHandle, m_strAddress.GetBuffer(),
          m_nPort);
    if (bGraceful) m_socket.Shutdown();
    m_hSocket = 0;
    if (m_onClosed) m_onClosed(m_nHandle);
}

void XSession::ClearPending()
{
    // Wipes before the swap, which frees the memory. Afterwards size and offset are both zero,
    // which the other methods read as nothing kept.
    SecureWipe(m_strPending.data(), m_strPending.size());
    std::string().swap(m_strPending);
    m_nPendingSent = 0;
}
