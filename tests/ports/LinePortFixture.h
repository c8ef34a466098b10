// Shared pieces of the serial and parallel port tests: the label printer emulator on a pseudo-terminal,
// mapped to a COM or LPT name for the test's lifetime, and modem lines or a status byte the test sets
// while the port's read thread reads them. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "CDosDeviceMap.h"
#include "CLabelPrinterEmulator.h"
#include "XIniFile.h"

// Serves the emulator on a new pseudo-terminal and maps the device name to it.
class PtyPrinter
{
public:
    explicit PtyPrinter(const char* pszDevice) : m_strDevice(pszDevice)
    {
        m_bStarted = m_emulator.StartPty();
        if (m_bStarted) CDosDeviceMap::GetInstance()->SetEntry(m_strDevice, m_emulator.GetPtyPath());
    }
    // Forgets every mapped name again.
    ~PtyPrinter()
    {
        m_emulator.Stop();
        CDosDeviceMap::GetInstance()->SetEntries(IniSection{});
    }
    bool IsStarted() const { return m_bStarted; }
    CLabelPrinterEmulator& Emulator() { return m_emulator; }

private:
    XStringA m_strDevice;
    CLabelPrinterEmulator m_emulator;
    bool m_bStarted = false;
};

// Modem lines (or a status byte) a test changes while a port reads them.
struct FakeLines
{
    std::atomic<unsigned> nValue{0};
    std::atomic<int> nResult{0};
    int Read(unsigned* pnValue)
    {
        if (nResult != 0) return nResult;
        *pnValue = nValue;
        return 0;
    }
};
