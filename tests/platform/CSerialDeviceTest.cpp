#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "CParallelDevice.h"
#include "CSerialDevice.h"
#include "PortFailure.h"
#include "TempFolder.h"

namespace {

// A pseudo-terminal whose master side the test holds: the device end is Path().
class PtyPair
{
public:
    PtyPair()
    {
        m_fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        char name[128] = {};
        if (m_fdMaster >= 0 && ::grantpt(m_fdMaster) == 0 && ::unlockpt(m_fdMaster) == 0 &&
            ::ptsname_r(m_fdMaster, name, sizeof(name)) == 0) {
            m_strPath = name;
        }
    }
    ~PtyPair() { CloseMaster(); }
    const std::string& Path() const { return m_strPath; }
    void Send(char c) const { ASSERT_EQ(1, ::write(m_fdMaster, &c, 1)); }
    void CloseMaster()
    {
        if (m_fdMaster >= 0) ::close(m_fdMaster);
        m_fdMaster = -1;
    }

private:
    int m_fdMaster = -1;
    std::string m_strPath;
};

termios Attributes(const std::string& strPath)
{
    termios attributes{};
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &attributes);
        ::close(fd);
    }
    return attributes;
}

TEST(CDeviceNodeTest, OnlyCharacterDevicesOpenAndOnlyOnce)
{
    TempFolder folder;
    const std::string strFile = folder.Write("node", "not a device");
    PtyPair pty;
    ASSERT_FALSE(pty.Path().empty());

    struct Case
    {
        const char* name;
        std::string strPath;
        int nResult;
    };
    const Case cases[] = {
        {"regular file", strFile, -ENODEV},
        {"folder", folder.Path(), -EISDIR},
        {"missing node", folder.File("missing"), -ENOENT},
        {"empty path", "", -ENOENT},
        {"pseudo-terminal", pty.Path(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceNode node;
        EXPECT_EQ(c.nResult, node.Open(c.strPath.c_str()));
        EXPECT_EQ(c.nResult == 0, node.IsOpen());
    }

    CDeviceNode first;
    ASSERT_EQ(0, first.Open(pty.Path().c_str()));
    CDeviceNode second;
    EXPECT_EQ(-EBUSY, second.Open(pty.Path().c_str()));
    EXPECT_EQ(PortFailure::kBusy, ClassifyPortError(-EBUSY));
}

TEST(CDeviceNodeTest, HungUpDeviceFailsReadsAndWritesAsGone)
{
    PtyPair pty;
    CDeviceNode node;
    ASSERT_EQ(0, node.Open(pty.Path().c_str()));
    char buffer[8] = {};
    EXPECT_EQ(0, node.Read(buffer, sizeof(buffer)));
    pty.CloseMaster();
    const int nRead = node.Read(buffer, sizeof(buffer));
    const int nWritten = node.Write("abc", 3, 1000, -1);
    EXPECT_EQ(PortFailure::kGone, ClassifyPortError(nRead));
    EXPECT_EQ(PortFailure::kGone, ClassifyPortError(nWritten));
}

TEST(CSerialDeviceTest, LineSettingsReachTermiosOrAreRefused)
{
    struct Case
    {
        const char* name;
        SerialLineSettings settings;
        int nResult;
        speed_t speed;
        tcflag_t nSize;
        tcflag_t nParity;  // PARENB, PARODD and CMSPAR
        bool bTwoStops;
        bool bHardwareFlow;
        bool bSoftwareFlow;
    };
    const Case cases[] = {
        {"defaults", {}, 0, B115200, CS8, 0, false, true, false},
        {"9600 7E2 XON/XOFF", {9600, 7, 2, 2, 1}, 0, B9600, CS7, PARENB, true, true, true},
        {"odd parity, no flow", {19200, 8, 1, 0, 2}, 0, B19200, CS8, PARENB | PARODD, false, false, false},
        {"mark parity", {4800, 8, 3, 0, 2}, 0, B4800, CS8, PARENB | PARODD | CMSPAR, false, false, false},
        {"space parity", {4800, 8, 4, 0, 2}, 0, B4800, CS8, PARENB | CMSPAR, false, false, false},
        {"one and a half stop bits at 5 bits", {1200, 5, 0, 1, 2}, 0, B1200, CS5, 0, true, false, false},
        {"baud rate termios lacks", {12345, 8, 0, 0, 2}, -EINVAL, B0, 0, 0, false, false, false},
        {"9 data bits", {9600, 9, 0, 0, 2}, -EINVAL, B0, 0, 0, false, false, false},
        {"one and a half stop bits at 8 bits", {9600, 8, 0, 1, 2}, -EINVAL, B0, 0, 0, false, false, false},
        {"unknown parity", {9600, 8, 5, 0, 2}, -EINVAL, B0, 0, 0, false, false, false},
        {"unknown flow control", {9600, 8, 0, 0, 3}, -EINVAL, B0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        termios attributes{};
        attributes.c_lflag = ICANON | ECHO;
        ASSERT_EQ(c.nResult, CSerialDevice::MakeAttributes(c.settings, &attributes));
        if (c.nResult != 0) continue;
        EXPECT_EQ(c.speed, ::cfgetospeed(&attributes));
        EXPECT_EQ(c.nSize, attributes.c_cflag & CSIZE);
        EXPECT_EQ(c.nParity, attributes.c_cflag & (PARENB | PARODD | CMSPAR));
        EXPECT_EQ(c.bTwoStops, (attributes.c_cflag & CSTOPB) != 0);
        EXPECT_EQ(c.bHardwareFlow, (attributes.c_cflag & CRTSCTS) != 0);
        EXPECT_EQ(c.bSoftwareFlow, (attributes.c_iflag & IXON) != 0);
        EXPECT_EQ(0u, attributes.c_lflag & (ICANON | ECHO));
    }

    // A pseudo-terminal keeps its own size and parity, but takes the speed and the flow control.
    PtyPair pty;
    CSerialDevice device;
    ASSERT_EQ(0, device.Open(pty.Path().c_str()));
    ASSERT_EQ(0, device.ApplyLineSettings({9600, 7, 2, 2, CSerialDevice::kFlowXonXoff}));
    const termios attributes = Attributes(pty.Path());
    EXPECT_EQ(B9600, ::cfgetospeed(&attributes));
    EXPECT_NE(0u, attributes.c_iflag & IXON);
    EXPECT_EQ(-EINVAL, device.ApplyLineSettings({12345, 8, 0, 0, 2}));
}

TEST(CSerialDeviceTest, PseudoTerminalHasNoModemLinesAndHoldsOutputAfterXoff)
{
    PtyPair pty;
    CSerialDevice device;
    ASSERT_EQ(0, device.Open(pty.Path().c_str()));
    ASSERT_EQ(0, device.ApplyLineSettings({9600, 8, 0, 0, CSerialDevice::kFlowXonXoff}));
    unsigned nLines = 0;
    const int nResult = device.GetModemLines(&nLines);
    EXPECT_TRUE(nResult == -ENOTTY || nResult == -EINVAL) << nResult;

    EXPECT_FALSE(device.IsOutputHeld());
    pty.Send('\x13');
    EXPECT_TRUE(device.IsOutputHeld());
    EXPECT_EQ(-ETIMEDOUT, device.Write("abc", 3, 50, -1));
    pty.Send('\x11');
    EXPECT_FALSE(device.IsOutputHeld());
    EXPECT_EQ(3, device.Write("abc", 3, 1000, -1));
}

// The kernel's printer lines: 0x80 not busy, 0x20 paper out, 0x10 selected, 0x08 no fault.
TEST(CParallelDeviceTest, PrinterLinesMapToStatusBits)
{
    struct Case
    {
        const char* name;
        unsigned nLines;
        unsigned nStatus;
    };
    const Case cases[] = {
        {"ready", 0x80 | 0x10 | 0x08, 0x80},
        {"busy", 0x10 | 0x08, 0xC0},
        {"switched off: busy with a fault", 0x10, 0xD0},
        {"switched off, acknowledge line high", 0x50, 0xD0},
        {"deselected", 0x80 | 0x08, 0x08},
        {"paper out", 0x80 | 0x20 | 0x10 | 0x08, 0x84},
        {"fault while not busy", 0x80 | 0x10, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.nStatus, CParallelDevice::MapLineStatus(c.nLines));
    }
    PtyPair pty;
    CParallelDevice device;
    ASSERT_EQ(0, device.Open(pty.Path().c_str()));
    unsigned nStatus = 0;
    EXPECT_LT(device.GetStatus(&nStatus), 0);
}

}  // namespace
