#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <thread>

#include "CDeviceFile.h"
#include "CWakeEvent.h"
#include "TempFolder.h"
#include "WaitUntil.h"

namespace {

constexpr int kLongWait = 30000;

// A raw pseudo-terminal: the test holds the master, the device file opens the other end.
class Pty
{
public:
    Pty()
    {
        m_fdMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fdMaster < 0 || ::grantpt(m_fdMaster) != 0 || ::unlockpt(m_fdMaster) != 0) return;
        char name[128] = {};
        if (::ptsname_r(m_fdMaster, name, sizeof(name)) != 0) return;
        m_path = name;
        termios settings{};
        ::tcgetattr(m_fdMaster, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(m_fdMaster, TCSANOW, &settings);
    }
    ~Pty()
    {
        if (m_fdMaster >= 0) ::close(m_fdMaster);
    }
    const std::string& Path() const { return m_path; }
    int Master() const { return m_fdMaster; }

private:
    int m_fdMaster = -1;
    std::string m_path;
};

TEST(CDeviceFileTest, OnlyDeviceNodesOpen)
{
    TempFolder folder;
    const std::string file = folder.Write("plain", "data");
    struct Case
    {
        std::string path;
        int nResult;
    };
    const Case cases[] = {
        {"/dev/null", 0}, {file, -ENODEV}, {folder.Path(), -EISDIR}, {folder.File("missing"), -ENOENT},
        {"", -EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CDeviceFile device;
        EXPECT_EQ(c.nResult, device.Open(c.path.c_str()));
        EXPECT_EQ(c.nResult, CDeviceFile::CheckOpen(c.path.c_str()));
    }
    const std::string link = folder.File("link");
    ASSERT_EQ(0, ::symlink("/dev/null", link.c_str()));
    EXPECT_TRUE(CDeviceFile::IsSameFile(link.c_str(), "/dev/null"));
    EXPECT_FALSE(CDeviceFile::IsSameFile(link.c_str(), file.c_str()));
}

// A read or write waiting on a handle that another thread cancels (the printer was unplugged, the port
// replaced its handle) fails at once, and the handle stays valid until its last user lets go.
TEST(CDeviceFileTest, CancelEndsWaitingReadsAndWritesAndFailsLaterOnes)
{
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    auto pDevice = std::make_shared<CDeviceFile>();
    ASSERT_EQ(0, pDevice->Open(pty.Path().c_str()));

    int nRead = 1;
    std::thread reader([pDevice, &nRead] {
        unsigned char buffer[16];
        nRead = pDevice->Read(buffer, sizeof(buffer), kLongWait, -1);
    });
    // Nobody reads the master: the writer fills the terminal's buffer and then waits for room.
    int nWrite = 1;
    std::atomic<int> nBlocks{0};
    std::thread writer([pDevice, &nWrite, &nBlocks] {
        const std::string block(4096, 'x');
        while ((nWrite = pDevice->Write(block.data(), static_cast<int>(block.size()), kLongWait, -1)) > 0) {
            ++nBlocks;
        }
    });
    // Once a block went out the writer is on its way to the wait for room.
    ASSERT_TRUE(WaitUntil([&] { return nBlocks > 0; }, kLongWait));
    std::shared_ptr<CDeviceFile> pHeld = pDevice;
    pDevice.reset();
    pHeld->Cancel();
    reader.join();
    writer.join();
    EXPECT_EQ(-ECANCELED, nRead);
    EXPECT_EQ(-ECANCELED, nWrite);
    unsigned char byte = 0;
    EXPECT_EQ(-ECANCELED, pHeld->Read(&byte, 1, 0, -1));
}

TEST(CDeviceFileTest, WaitsEndOnTheirTimeOrTheWakeEvent)
{
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    CDeviceFile device;
    ASSERT_EQ(0, device.Open(pty.Path().c_str()));
    unsigned char buffer[8];
    EXPECT_EQ(0, device.Read(buffer, sizeof(buffer), 50, -1)) << "nothing came";
    CWakeEvent wake;
    wake.Signal();
    EXPECT_EQ(0, device.Read(buffer, sizeof(buffer), kLongWait, wake.GetFd()));

    ASSERT_EQ(3, ::write(pty.Master(), "abc", 3));
    EXPECT_EQ(3, device.Read(buffer, sizeof(buffer), kLongWait, -1));
    EXPECT_EQ(0, std::string(reinterpret_cast<char*>(buffer), 3).compare("abc"));

    const std::string block(4096, 'y');
    int nResult;
    while ((nResult = device.Write(block.data(), static_cast<int>(block.size()), 50, -1)) > 0) {
    }
    EXPECT_EQ(-ETIMEDOUT, nResult);
    EXPECT_EQ(-EINTR, device.Write(block.data(), static_cast<int>(block.size()), kLongWait, wake.GetFd()));
}

}  // namespace
