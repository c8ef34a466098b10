/*
 * Turns the port's line settings into termios attributes and watches the modem lines and the
 * output queue. ApplyLineSettings reads the device's attributes, has MakeAttributes rewrite the
 * copy, writes it back and then sets DTR and RTS, so a setting refused with -EINVAL leaves the
 * device unchanged. Drain looks at the queue length again and again, while IsOutputHeld compares
 * the sent counter with the one stored by its previous call.
 */
#include "CSerialDevice.h"

#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

struct BaudEntry
{
    int nRate;
    speed_t speed;
};

constexpr BaudEntry kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The match is exact: 14400 is refused, not rounded to a neighbour. A null pSpeed only asks
// whether the rate is listed.
bool FindSpeed(int nBaudRate, speed_t* pSpeed)
{
    for (const BaudEntry& entry : kBaudRates) {
        if (entry.nRate != nBaudRate) continue;
        if (pSpeed != nullptr) *pSpeed = entry.speed;
        return true;
    }
    return false;
}

bool SetCharacterSize(int nDataBits, tcflag_t* pFlags)
{
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // Keeps the index below within 0 to 3: 7 data bits give 2, hence CS7. The old size is cleared
    // first because CSIZE is a field of several bits.
    if (nDataBits < 5 || nDataBits > 8) return false;
    *pFlags = (*pFlags & ~CSIZE) | kSizes[nDataBits - 5];
    return true;
}

// Starts from no parity, so an earlier setting cannot mix in. CMSPAR makes the parity bit
// constant; PARODD then picks 1 (mark) instead of 0 (space).
bool SetParity(int nParity, tcflag_t* pFlags)
{
    *pFlags &= ~(PARENB | PARODD | CMSPAR);
    switch (nParity) {
        case CSerialDevice::kParityNone:
            return true;
        case CSerialDevice::kParityOdd:
            *pFlags |= PARENB | PARODD;
            return true;
        case CSerialDevice::kParityEven:
            *pFlags |= PARENB;
            return true;
        case CSerialDevice::kParityMark:
            *pFlags |= PARENB | CMSPAR | PARODD;
            return true;
        case CSerialDevice::kParitySpace:
            *pFlags |= PARENB | CMSPAR;
            return true;
        default:
            return false;
    }
}

// termios knows one or two stop bits; two at a size of 5 bits is one and a half on the line.
bool SetStopBits(int nStopBits, int nDataBits, tcflag_t* pFlags)
{
    *pFlags &= ~CSTOPB;
    switch (nStopBits) {
        case CSerialDevice::kStopBitsOne:
            return true;
        case CSerialDevice::kStopBitsOneHalf:
            if (nDataBits != 5) return false;
            *pFlags |= CSTOPB;
            return true;
        case CSerialDevice::kStopBitsTwo:
            // Refused because the flag would give one and a half stop bits here.
            if (nDataBits == 5) return false;
            *pFlags |= CSTOPB;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool CSerialDevice::IsBaudRateSupported(int nBaudRate)
{
    return FindSpeed(nBaudRate, nullptr);
}

int CSerialDevice::MakeAttributes(const SerialLineSettings& settings, termios* pAttributes)
{
    speed_t speed = B0;
    if (!FindSpeed(settings.nBaudRate, &speed)) return -EINVAL;
    const int nFlow = settings.nFlowControl;
    if (nFlow != kFlowDtrDsr && nFlow != kFlowXonXoff && nFlow != kFlowNone) return -EINVAL;

    // Raw bytes: no echo, no line editing, no translation, NUL bytes kept; reads never wait.
    termios& attributes = *pAttributes;
    ::cfmakeraw(&attributes);
    attributes.c_cflag |= CREAD | CLOCAL;
    // A failure leaves *pAttributes partly rewritten, so the caller must drop it, as
    // ApplyLineSettings does.
    if (!SetCharacterSize(settings.nDataBits, &attributes.c_cflag) ||
        !SetParity(settings.nParity, &attributes.c_cflag) ||
        !SetStopBits(settings.nStopBits, settings.nDataBits, &attributes.c_cflag)) {
        return -EINVAL;
    }
    if (settings.nParity != kParityNone) attributes.c_iflag |= INPCK;
    // The attributes may carry an earlier flow control, so its bits are cleared before the chosen
    // ones are set. XON/XOFF ends with CRTSCTS on as well.
    attributes.c_cflag &= ~CRTSCTS;
    attributes.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (nFlow != kFlowNone) attributes.c_cflag |= CRTSCTS;
    if (nFlow == kFlowXonXoff) attributes.c_iflag |= IXON | IXOFF;
    // Has to follow cfmakeraw, which sets VMIN to 1; with both at 0 a read returns at once, even
    // with nothing waiting.
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    if (::cfsetispeed(&attributes, speed) != 0 || ::cfsetospeed(&attributes, speed) != 0) return -EINVAL;
    return 0;
}

int CSerialDevice::ApplyLineSettings(const SerialLineSettings& settings)
{
    if (!IsOpen()) return -EBADF;
    termios attributes{};
    if (::tcgetattr(GetFd(), &attributes) != 0) return -errno;
    const int nResult = MakeAttributes(settings, &attributes);
    if (nResult != 0) return nResult;
    if (::tcsetattr(GetFd(), TCSANOW, &attributes) != 0) return -errno;
    SetDtrRts(settings.nFlowControl != kFlowNone);
    // A line that exclusively belongs to this process: other opens of it are refused.
    ::ioctl(GetFd(), TIOCEXCL);
    return 0;
}

void CSerialDevice::SetDtrRts(bool bOn) const
{
    // The mask names the only lines changed; other modem outputs keep their state.
    int nLines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(GetFd(), bOn ? TIOCMBIS : TIOCMBIC, &nLines);
}

int CSerialDevice::GetModemLines(unsigned* pnLines) const
{
    if (!IsOpen()) return -EBADF;
    int nStatus = 0;
    if (::ioctl(GetFd(), TIOCMGET, &nStatus) != 0) return -errno;
    // Translated bit by bit, as the port has its own values: CTS and DSR on give 0x30.
    unsigned nLines = 0;
    if (nStatus & TIOCM_CTS) nLines |= kModemCts;
    if (nStatus & TIOCM_DSR) nLines |= kModemDsr;
    if (nStatus & TIOCM_RNG) nLines |= kModemRing;
    if (nStatus & TIOCM_CAR) nLines |= kModemDcd;
    if (pnLines != nullptr) *pnLines = nLines;
    return 0;
}

int CSerialDevice::OutputWaiting() const
{
    if (!IsOpen()) return -EBADF;
    int nQueued = 0;
    return ::ioctl(GetFd(), TIOCOUTQ, &nQueued) == 0 ? nQueued : -errno;
}

bool CSerialDevice::Drain(int nTimeoutMs, int wakeFd) const
{
    // tcdrain has no time limit and a held line never drains; the queue is looked at every 10 ms
    // instead, which is also short against the time one byte takes at the slower baud rates.
    constexpr int kStepMs = 10;
    // A steady clock keeps the limit right when the system time is changed. A negative timeout
    // counts as 0, and the queue is still looked at once.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nTimeoutMs, 0));
    for (;;) {
        if (OutputWaiting() <= 0) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The wake descriptor is polled but not read, so its signal stays pending.
        pollfd entry{wakeFd, POLLIN, 0};
        const int nWait = static_cast<int>(std::min<long long>(left.count(), kStepMs));
        // A negative descriptor is skipped by poll, which then only waits.
        if (::poll(&entry, 1, nWait) > 0 && (entry.revents & POLLIN) != 0) return false;
    }
}

int CSerialDevice::FlushInput() const
{
    if (!IsOpen()) return -EBADF;
    return ::tcflush(GetFd(), TCIFLUSH) == 0 ? 0 : -errno;
}

int CSerialDevice::DiscardOutput() const
{
    if (!IsOpen()) return -EBADF;
    return ::tcflush(GetFd(), TCOFLUSH) == 0 ? 0 : -errno;
}

bool CSerialDevice::IsOutputHeld()
{
    if (!IsOpen()) return false;
    int nQueued = 0;
    serial_icounter_struct counts{};
    if (::ioctl(GetFd(), TIOCOUTQ, &nQueued) == 0 && ::ioctl(GetFd(), TIOCGICOUNT, &counts) == 0) {
        // Only equality with the last count matters, so a counter that wraps does no harm. With 50
        // bytes queued, 1000 on two calls in a row means held, 1000 then 1040 means moving; the
        // first call has nothing to compare and gives false. Calls must lie far enough apart for a
        // running line to send something in between.
        const auto nSent = static_cast<std::uint32_t>(counts.tx);
        const bool bHeld = nQueued > 0 && m_bSentKnown && nSent == m_nLastSent;
        m_nLastSent = nSent;
        m_bSentKnown = true;
        return bHeld;
    }
    return !IsWritable();
}
