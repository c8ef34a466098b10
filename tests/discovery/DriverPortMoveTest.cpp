#include <gtest/gtest.h>

#include "CDevManHelper.h"
#include "DriverPortMove.h"
#include "Trace.h"
#include "TraceCapture.h"

namespace {

// Printer queues never hold serial or parallel devices here: every call succeeds or reports "not
// found", and says so in the main trace.
TEST(DriverPortMoveTest, NothingToMoveOrSwitchOnThisSystem)
{
    TraceCapture traces(kMainTraceKey);
    EXPECT_TRUE(MoveWindowsDriverPort("COM3"));
    EXPECT_TRUE(RestoreWindowsDriverPort("COM3"));
    EXPECT_TRUE(RestoreWindowsDriverPort("LPT1"));
    EXPECT_EQ(CDevManHelper::kNoSuchDevice, CDevManHelper::SetUsage("COM5", true));
    EXPECT_EQ(kDeviceStateNotFound, GetDeviceState("COM5"));

    EXPECT_EQ(1, traces.Count("MoveWindowsDriverPort(")) << traces.Text();
    EXPECT_EQ(1, traces.Count("COM3 : no printer queue holds the device on this system, nothing to move"));
    EXPECT_EQ(1, traces.Count("LPT1 : no printer queue was moved on this system, nothing to restore"));
    EXPECT_EQ(1, traces.Count("COM5 (enable 1) : no switchable device on this system"));
    EXPECT_EQ(1, traces.Count("COM5 : not found"));
    EXPECT_EQ(0, traces.Count("<ERROR>"));
}

}  // namespace
