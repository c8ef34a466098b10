// A serial line (a COM device) as the serial port uses it: the line settings through termios, the modem
// lines through TIOCMGET, the buffers and the output hold. One writer and the port's read thread may
// use it at once (see CDeviceNode); ApplyLineSettings and IsOutputHeld belong to one thread each.
#pragma once

#include <cstdint>

#include "CDeviceNode.h"

struct termios;

// The line settings in the port's own codes.
struct SerialLineSettings
{
    int nBaudRate = 115200;
    int nDataBits = 8;
    int nParity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int nStopBits = 0;     // 0 one, 1 one and a half, 2 two
    int nFlowControl = 0;  // 0 DTR/DSR, 1 XON/XOFF, 2 none
};

class CSerialDevice : public CDeviceNode
{
public:
    static constexpr int kParityNone = 0;
    static constexpr int kParityOdd = 1;
    static constexpr int kParityEven = 2;
    static constexpr int kParityMark = 3;
    static constexpr int kParitySpace = 4;
    static constexpr int kStopBitsOne = 0;
    static constexpr int kStopBitsOneHalf = 1;
    static constexpr int kStopBitsTwo = 2;
    static constexpr int kFlowDtrDsr = 0;
    static constexpr int kFlowXonXoff = 1;
    static constexpr int kFlowNone = 2;

    // Modem line bits, as the port traces them.
    static constexpr unsigned kModemCts = 0x10;
    static constexpr unsigned kModemDsr = 0x20;
    static constexpr unsigned kModemRing = 0x40;
    static constexpr unsigned kModemDcd = 0x80;

    // True when termios has a speed for the baud rate.
    static bool IsBaudRateSupported(int nBaudRate);

    // Raw bytes both ways at the settings' speed, size, parity and stop bits, ignoring the carrier.
    // Flow control DTR/DSR and XON/XOFF hold output while CTS is off and raise DTR and RTS; XON/XOFF
    // also has the device stop and start on XOFF and XON both ways; none drops DTR and RTS. 0, -EINVAL
    // for a setting the line cannot take (a baud rate termios lacks, data bits outside 5 to 8, one and a
    // half stop bits with more than 5 data bits, an unknown parity, stop bits or flow code), or -errno.
    int ApplyLineSettings(const SerialLineSettings& settings);
    // The attributes ApplyLineSettings sets, made from the device's current ones: 0 or -EINVAL.
    static int MakeAttributes(const SerialLineSettings& settings, termios* pAttributes);
    // The modem lines (kModem* bits) into *pnLines: 0, or -errno; -ENOTTY or -EINVAL when the device
    // has no modem lines (a pseudo-terminal).
    int GetModemLines(unsigned* pnLines) const;
    // Bytes written and not yet sent on the line, or -errno. A pseudo-terminal always reports 0: its
    // bytes wait on the other side, where only the reader takes them.
    int OutputWaiting() const;
    // Waits up to nTimeoutMs until the output queue is empty; ends early when wakeFd (when >= 0)
    // becomes readable. True when the queue is empty.
    bool Drain(int nTimeoutMs, int wakeFd) const;
    // Drops the bytes received and not yet read: 0, or -errno. Output is left alone: on a
    // pseudo-terminal, flushing it would discard what the other side has not read yet.
    int FlushInput() const;
    // Drops the output still queued: 0, or -errno. Only for a line that would not take it in time.
    int DiscardOutput() const;
    // Whether the device holds its output, as it does after an XOFF. Linux does not report the hold as
    // such: the line counts as held while output waits and none of it has left the line since the last
    // call (a device that counts its sent bytes), or while the device takes no more output (one that
    // does not, such as a pseudo-terminal). Call from one thread.
    bool IsOutputHeld();

private:
    // Raises or drops DTR and RTS; a device without modem lines has nothing to change.
    void SetDtrRts(bool bOn) const;

    std::uint32_t m_nLastSent = 0;
    bool m_bSentKnown = false;
};
