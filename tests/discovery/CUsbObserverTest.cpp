#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "CDeviceEventWatch.h"
#include "CUsbObserver.h"
#include "CWakeEvent.h"
#include "UsbTreeTest.h"
#include "WaitUntil.h"

namespace {

constexpr int kWait = 10000;

// Records the reports of one registration; can refuse printers that come back.
class Recorder
{
public:
    static bool Callback(bool bPresent, const XStringA& strPath, void* pContext)
    {
        auto* pSelf = static_cast<Recorder*>(pContext);
        std::lock_guard<std::mutex> lock(pSelf->m_mutex);
        pSelf->m_reports.push_back((bPresent ? "+" : "-") + std::string(strPath.GetBuffer()));
        return !bPresent || pSelf->m_nRefusals-- <= 0;
    }
    std::vector<std::string> Reports() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }
    size_t Count() const { return Reports().size(); }
    void Refuse(int nTimes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nRefusals = nTimes;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_reports;
    int m_nRefusals = 0;
};

class CUsbObserverTest : public UsbTreeTest
{
protected:
    // Lets a few more passes run, so that a report that should not come has had its chance.
    void LetPassesRun(const CUsbObserver& observer)
    {
        const int nSeen = observer.GetPassCount();
        ASSERT_TRUE(WaitUntil([&] { return observer.GetPassCount() >= nSeen + 3; }, kWait));
    }
};

TEST_F(CUsbObserverTest, EachChangeOfPresenceIsReportedOnce)
{
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    const XStringA path = m_tree.Node(0).c_str();
    CUsbObserver observer;
    Recorder recorder;
    observer.Register(path, &Recorder::Callback, &recorder);

    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }, kWait));
    LetPassesRun(observer);
    m_tree.Unplug(0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 2; }, kWait));
    LetPassesRun(observer);
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 3; }, kWait));
    LetPassesRun(observer);
    const std::string node = path.GetBuffer();
    EXPECT_EQ((std::vector<std::string>{"+" + node, "-" + node, "+" + node}), recorder.Reports());

    // After Unregister nothing more is reported, and the thread goes back to sleep.
    observer.Unregister(path);
    m_tree.Unplug(0);
    EXPECT_TRUE(WaitUntil([&] { return observer.GetState() == kThreadSuspended; }, kWait));
    EXPECT_EQ(3u, recorder.Count());
}

TEST_F(CUsbObserverTest, NoPassRunsWithoutRegistrations)
{
    CUsbObserver observer;
    EXPECT_TRUE(WaitUntil([&] { return observer.GetState() == kThreadSuspended; }, kWait));
    EXPECT_EQ(0, observer.GetPassCount());
}

TEST_F(CUsbObserverTest, AReturnRefusedByTheOwnerIsOfferedAgain)
{
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    CUsbObserver observer;
    Recorder recorder;
    recorder.Refuse(2);
    observer.Register(m_tree.Node(0).c_str(), &Recorder::Callback, &recorder);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 3; }, kWait));
    LetPassesRun(observer);
    EXPECT_EQ(3u, recorder.Count()) << "taken at the third offer, then quiet";
}

TEST_F(CUsbObserverTest, APrinterNamedByWhatItIsIsFollowedToAnotherNode)
{
    struct Case
    {
        const char* followName;
        bool bFollows;
    };
    const Case cases[] = {{"SN-0042", true}, {"pid_0a40", true}, {"VL-420", true}, {"USB01:", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.followName);
        m_tree.Plug(0, "fa5e", "0a40", "SN-0042", "/dev/null");
        CUsbObserver observer;
        Recorder recorder;
        observer.Register(m_tree.Node(0).c_str(), &Recorder::Callback, &recorder, c.followName);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 1; }, kWait));

        m_tree.Unplug(0);
        ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 2; }, kWait));
        m_tree.Plug(3, "fa5e", "0a40", "SN-0042", "/dev/null");
        if (c.bFollows) {
            ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 3; }, kWait));
            EXPECT_EQ("+" + m_tree.Node(3), recorder.Reports().back());
            // The registration now watches the new node.
            m_tree.Unplug(3);
            ASSERT_TRUE(WaitUntil([&] { return recorder.Count() == 4; }, kWait));
            EXPECT_EQ("-" + m_tree.Node(3), recorder.Reports().back());
        } else {
            LetPassesRun(observer);
            EXPECT_EQ(2u, recorder.Count());
            m_tree.Unplug(3);
        }
    }
}

TEST_F(CUsbObserverTest, NodeFolderChangesWakeTheWatch)
{
    std::filesystem::create_directories(m_tree.Root() + "/dev");
    CDeviceEventWatch watch;
    ASSERT_TRUE(watch.Open(m_tree.Root().c_str())) << watch.GetLastError().GetBuffer();
    ASSERT_TRUE(watch.HasNodeWatch());
    auto changed = [&] { return watch.Wait(100, -1) == DeviceEventWait::kChanged; };
    // The usb folder appears with the first node; the watch then takes it in, and sees the next node.
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    ASSERT_TRUE(WaitUntil(changed, kWait));
    while (changed()) {
    }
    m_tree.Plug(1, "fa5e", "0a40", "V-2", "/dev/null");
    EXPECT_TRUE(WaitUntil(changed, kWait));

    CWakeEvent wake;
    wake.Signal();
    EXPECT_EQ(DeviceEventWait::kWoken, watch.Wait(kWait, wake.GetFd()));
}

}  // namespace
