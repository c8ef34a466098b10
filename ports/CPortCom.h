// The port of a printer on a serial line (port type 32) or on the serial line of a Bluetooth link
// (port type 4): opens the COM device behind the port name (see CDosDeviceMap) with the line settings
// the name gives, writes print data, reads status bytes, and watches the modem lines (or the XOFF hold)
// as the sign that the printer is on-line. A Bluetooth port whose line drops closes its device and
// reopens it from the read thread.
//
// OpenPort, ClosePort and WritePort run on the caller's thread; ReadPort, the line check and the
// Bluetooth reopen on the read thread (or the caller's, for a port without one). The read thread
// replaces the device while a writer may still hold the old one: shared ownership keeps that one valid
// until the writer lets go, and its writes then fail and end the write.
//
// m_mutexDevice and m_mutexLines are leaves: neither is held while taking another.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CPortInterface.h"
#include "CSerialDevice.h"
#include "CWakeEvent.h"
#include "PortTimeouts.h"

class CPortCom : public CPortInterface
{
public:
    static constexpr int kDefaultBaudRate = 115200;
    static constexpr int kBtStackOther = 0;
    static constexpr int kBtStackIvt = 3;
    static constexpr int kBtStackUnknown = -99;
    static constexpr int kMaxFields = 6;
    // Bytes a Bluetooth read asks for in one round.
    static constexpr int kBluetoothReadSize = 512;

    // Reads the modem lines (CSerialDevice::kModem* bits) into *pnLines: 0, or -errno.
    using ModemLineReader = std::function<int(unsigned* pnLines)>;

    CPortCom();
    // Stops the read thread and closes the device before the members go.
    ~CPortCom() override;

    void SetDeviceSwitching(bool bSwitching) override;
    void SetModemChecks(bool bCheckCts, bool bCheckDsr) override;

    bool OpenPort() override;
    void ClosePort() override;
    // "COMn" and up to five more fields separated by ":": baud rate, data bits, parity (N O E M S or a
    // number), stop bits (0 one, 1 one and a half, 2 two), flow control (D X N or a number). Empty
    // fields are skipped, so the fields after one move up. A Bluetooth port takes only the baud rate.
    // False, with a trace line, for a name this port cannot open; the open then fails.
    bool CreateDeviceOption(int nPortType, const XStringA& strPortName) override;
    int ReadPort(unsigned char* pBuffer, int nLength) override;
    int WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep) override;

    // Opens the device and sets the line; true once the line is on-line.
    bool OpenPortSerial();
    // The read thread's reopen of a Bluetooth port.
    bool OpenPortBluetooth();
    // True when the line counts as on-line for the flow control in use.
    bool CheckModemStatus();

    // Stands in for the device's modem lines, for a device that has none (a pseudo-terminal).
    // REQUIRES: before OpenPort.
    void SetModemLineReader(ModemLineReader reader);

    const SerialLineSettings& GetLineSettings() const { return m_line; }
    const PortTimeouts& GetTimeouts() const { return m_timeouts; }
    int GetBtStack() const { return m_nBtStack; }

protected:
    void WakeDeviceWaits() override;

private:
    std::shared_ptr<CSerialDevice> GetDevice();
    // Drops the device; with bDrain, output still queued first gets the write time-out to leave.
    void CloseDevice(bool bDrain);
    // The time-out of a write of nLength bytes, in ms.
    int WriteTimeout(int nLength) const;
    const char* Label() const;
    // The fields of a port name after the device name into the line settings; false, with a trace
    // line, for a field that is no number or letter of its kind.
    bool ParseLineFields(const std::vector<XStringA>& vecFields);
    // False, with a trace line, for settings the line cannot take.
    bool CheckLineSettings();
    bool ApplySettings(CSerialDevice& device);
    int ReadModemLines(unsigned* pnLines);
    // The steps of one read round.
    bool ReopenIfLost();
    bool CheckLine();
    int ReadAvailable(CSerialDevice& device, unsigned char* pBuffer, int nLength);
    // A device call failed: a device that went away takes the line off-line.
    void NoteFailure(int nError);

    PortTimeouts m_timeouts;
    SerialLineSettings m_line;
    bool m_bNameValid = false;
    std::atomic<bool> m_bReopen{false};
    int m_nBtStack = kBtStackOther;
    unsigned m_dwModemStatus = 0;
    bool m_bModemReadFailed = false;
    bool m_bDeviceSwitching = false;
    bool m_bCheckCts = true;
    bool m_bCheckDsr = true;
    int m_nLastState = kConnectStateUnknown;
    // Set when a device call found the device gone; cleared by the next open.
    std::atomic<bool> m_bDeviceGone{false};

    // Ends the device waits of the read thread and of a writer when the port closes.
    CWakeEvent m_wakeEvent;

    std::mutex m_mutexDevice;
    std::shared_ptr<CSerialDevice> m_pDevice;

    std::mutex m_mutexLines;
    ModemLineReader m_modemLineReader;
};
