// The COM/LPT device map and the port lists over a temporary device tree, and the port-name builders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CDosDeviceMap.h"
#include "ListItems.h"
#include "PortLists.h"
#include "PortTypeCodes.h"
#include "TempFolder.h"
#include "XIniFile.h"

namespace {

using ::testing::ElementsAre;

TEST(CDosDeviceMapTest, NamesMapToDefaultNodesByRange)
{
    CDosDeviceMap map;
    struct Case
    {
        const char* szName;
        const char* szNode;  // "" for no node
    };
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com32", "/dev/ttyS31"},
        {"COM33", ""},
        {"COM100", ""},
        {"COM101", "/dev/ttyUSB0"},
        {"COM150", "/dev/ttyUSB49"},
        {"COM151", "/dev/ttyACM0"},
        {"COM200", "/dev/ttyACM49"},
        {"COM201", "/dev/rfcomm0"},
        {"COM250", "/dev/rfcomm49"},
        {"COM251", ""},
        {"LPT1", "/dev/lp0"},
        {"Lpt254", "/dev/lp253"},
        {"LPT255", ""},
        {"COM0", ""},
        {"COM03", ""},
        {"COM3x", ""},
        {"COM", ""},
        {"COM-1", ""},
        {"AUX1", ""},
        {"COM3:9600", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_STREQ(c.szNode, map.GetNodePath(c.szName).GetBuffer());
    }
    EXPECT_TRUE(map.IsBluetooth("COM201"));
    EXPECT_FALSE(map.IsBluetooth("COM200"));
}

TEST(CDosDeviceMapTest, DevicesSectionComesFirstAndBadEntriesAreSkipped)
{
    TempFolder folder;
    const std::string strIni = folder.Write("tessaro.ini",
                                            "[Devices]\r\n"
                                            "COM1=/dev/ttyUSB7\r\n"
                                            "lpt2 = /dev/usb/lp0\r\n"
                                            "COM9=relative/ttyS1\r\n"
                                            "PRN=/dev/lp0\r\n"
                                            "COM300=/dev/ttyS1\r\n");
    XIniFile ini;
    ASSERT_TRUE(ini.OpenPath(strIni.c_str()));
    IniSection section;
    ASSERT_TRUE(ini.GetSection(CDosDeviceMap::kSectionName, section));
    CDosDeviceMap map;
    map.SetEntries(section);
    EXPECT_STREQ("/dev/ttyUSB7", map.GetNodePath("COM1").GetBuffer());
    EXPECT_STREQ("/dev/usb/lp0", map.GetNodePath("LPT2").GetBuffer());
    EXPECT_STREQ("/dev/ttyS8", map.GetNodePath("COM9").GetBuffer());
    EXPECT_STREQ("", map.GetNodePath("COM300").GetBuffer());
}

// A device tree: ttyS0 (COM1, but configured away), ttyS2 (COM3), ttyUSB0 (COM101), rfcomm0 (COM201),
// lp0 and lp2 (LPT1, LPT3), and for COM2, the first COM name present, a configured link that leads to
// a Bluetooth node.
class PortListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* szNode :
             {"dev/ttyS0", "dev/ttyS2", "dev/ttyUSB0", "dev/rfcomm0", "dev/lp0", "dev/lp2", "bt/rfcomm7"}) {
            std::filesystem::create_directories(std::filesystem::path(m_folder.File(szNode)).parent_path());
            m_folder.Write(szNode, "");
        }
        std::filesystem::create_directories(m_folder.File("serial/by-id"));
        std::filesystem::create_symlink("../../bt/rfcomm7", m_folder.File("serial/by-id/bt-printer"));
        m_map.SetDefaultRoot(m_folder.Path().c_str());
        ASSERT_TRUE(m_map.SetEntry("COM1", m_folder.File("missing").c_str()));
        ASSERT_TRUE(m_map.SetEntry("COM2", m_folder.File("serial/by-id/bt-printer").c_str()));
    }

    TempFolder m_folder;
    CDosDeviceMap m_map;
};

TEST_F(PortListsTest, ListsSplitCommonAndBluetoothSerialPorts)
{
    EXPECT_THAT(ListItems(GetDosDeviceList("COM", m_map)), ElementsAre("COM2", "COM3", "COM101", "COM201"));
    EXPECT_THAT(ListItems(GetSerialPortList(m_map)), ElementsAre("COM3", "COM101"));
    EXPECT_THAT(ListItems(GetBluetoothPortList(m_map)), ElementsAre("COM2", "COM201"));
    EXPECT_THAT(ListItems(GetDosDeviceList("LPT", m_map)), ElementsAre("LPT1", "LPT3"));
}

TEST_F(PortListsTest, PortListFollowsTheTypeOrderWhateverTheBitOrder)
{
    EXPECT_THAT(ListItems(GetPortList(kPortTypeParallel | kPortTypeBluetooth | kPortTypeSerial | kPortTypeUsb,
                                      m_map)),
                ElementsAre("COM3", "COM101", "COM2", "COM201", "LPT1", "LPT3"));
    // No USB enumeration yet: the USB bit adds nothing, and the LPT names follow.
    EXPECT_THAT(ListItems(GetPortList(kPortTypeUsb | kPortTypeParallel, m_map)), ElementsAre("LPT1", "LPT3"));
    EXPECT_EQ(0, GetPortList(kPortTypeBle, m_map).GetCount());
}

TEST(PortNameBuilderTest, SerialAndNetworkNames)
{
    struct Case
    {
        const char* szName;
        int nBaud, nDataBits, nParity, nStopBits, nFlow;
        const char* szResult;
    };
    const Case cases[] = {
        {"com3:19200", 115200, 8, 256, 0, 0, "COM3:115200"},
        {"com3:19200", 115200, 8, 0, 0, 0, "COM3:115200:8:0:0:0"},
        {"COM5", 9600, 7, 256, 0, 0, "COM5:9600:7:256:0:0"},
        {"COM12:9600:8:0:0:0", 38400, 8, 2, 1, 1, "COM12:38400:8:2:1:1"},
        {"LPT1", 9600, 8, 256, 0, 0, ""},
        {"", 9600, 8, 256, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_STREQ(
            c.szResult,
            BuildSerialPortName(c.szName, c.nBaud, c.nDataBits, c.nParity, c.nStopBits, c.nFlow).GetBuffer());
    }
    EXPECT_STREQ("192.168.0.20:9100", BuildNetPortName("192.168.0.20", 9100).GetBuffer());
}

}  // namespace
