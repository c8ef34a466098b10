// The port of a printer on a parallel port (port type 64): opens the LPT device behind the port name
// (see CDosDeviceMap), writes print data, polls the port's status byte as the sign that the printer is
// on-line, reads the few bytes a printer sends back and, when nothing comes in, sends a single 0x00
// byte as a liveness probe. The direct register access of old systems has no place here: the status
// always comes from the port driver.
//
// OpenPort, ClosePort and WritePort run on the caller's thread; ReadPort and the probe on the read
// thread (or the caller's, for a port without one). m_mutexDevice, m_mutexSend and m_mutexStatus are
// leaves: none is held while taking another.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "CParallelDevice.h"
#include "CPortInterface.h"
#include "CWakeEvent.h"
#include "PortTimeouts.h"

class CPortLpt : public CPortInterface
{
public:
    // The status byte of a printer that is selected, busy and switched off: the one off-line value.
    static constexpr unsigned kOfflineStatus = 0xD0;
    static constexpr int kMaxReadBytes = 20;
    static constexpr int kReadPeriod = 300;

    // Reads the port's status bits (CParallelDevice::kStatus*) into *pnStatus: 0, or -errno.
    using StatusReader = std::function<int(unsigned* pnStatus)>;

    CPortLpt();
    // Stops the read thread and closes the device before the members go.
    ~CPortLpt() override;

    bool OpenPort() override;
    void ClosePort() override;
    // "LPTn" in any case; false, with a trace line, for any other name or more fields.
    bool CreateDeviceOption(int nPortType, const XStringA& strPortName) override;
    int ReadPort(unsigned char* pBuffer, int nLength) override;
    int WritePort(const unsigned char* pBytes, int nLength, int nAfterSleep) override;

    // True unless the status byte is exactly kOfflineStatus (or cannot be read).
    bool CheckDeviceIoControl();
    // Sends the idle probe, a single 0x00 byte, unless the write-null-byte switch is off.
    void WriteNullByte();

    // Stands in for the port driver's status, for a device that is no parallel port.
    // REQUIRES: before OpenPort.
    void SetStatusReader(StatusReader reader);

    const PortTimeouts& GetTimeouts() const { return m_timeouts; }

protected:
    void WakeDeviceWaits() override;

private:
    std::shared_ptr<CParallelDevice> GetDevice();
    int ReadStatus(unsigned* pnStatus);
    int WriteTimeout(int nLength) const;

    PortTimeouts m_timeouts;
    bool m_bNameValid = false;
    int m_nLastState = kConnectStateUnknown;
    bool m_bStatusFailed = false;

    CWakeEvent m_wakeEvent;

    std::mutex m_mutexDevice;
    std::shared_ptr<CParallelDevice> m_pDevice;

    // Keeps the idle probe's byte out of the middle of a running write.
    std::mutex m_mutexSend;

    std::mutex m_mutexStatus;
    StatusReader m_statusReader;
};
