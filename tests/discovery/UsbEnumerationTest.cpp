#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFindUsbList.h"
#include "CRegistUsb.h"
#include "CZPNDeviceList.h"
#include "DeviceCatalogueRows.h"
#include "TraceCapture.h"
#include "UsbEnumeration.h"
#include "UsbTreeTest.h"

namespace {

std::vector<std::string> Items(const XStringAList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i) items.emplace_back(list.GetAt(i).GetBuffer());
    return items;
}

class UsbEnumerationTest : public UsbTreeTest
{
protected:
    std::string Node(int n) const { return m_tree.Node(n); }
};

TEST(CFindUsbListTest, FiltersAreNormalisedOnceAndMatchWithWildcards)
{
    CFindUsbList& filters = *CFindUsbList::GetInstance();
    filters.RemoveAll();
    EXPECT_FALSE(filters.IsTarget("fa5e", "0a40")) << "an empty list accepts nothing";

    struct Add
    {
        const char* vendor;
        const char* product;
        const char* filter;  // what is listed, null when refused
    };
    const Add adds[] = {
        {"VID_FA5E", "PID_0A40", "vid_fa5e&pid_0a40"},
        {"fa5e", "0a40", "vid_fa5e&pid_0a40"},  // the same filter: listed once
        {"fb21", "", "vid_fb21&pid_0000"},
        {"", "pid_1234", "vid_0000&pid_1234"},
        {"vid_fa5", "0a40", nullptr},
        {"fa5e", "0a40x", nullptr},
        {"zz5e", "0a40", nullptr},
        {"vid_", "0a40", nullptr},
    };
    for (const Add& add : adds) filters.AddFindList(add.vendor, add.product);
    EXPECT_EQ((std::vector<std::string>{"vid_fa5e&pid_0a40", "vid_fb21&pid_0000", "vid_0000&pid_1234"}),
              Items(filters.GetFilters()));

    struct Match
    {
        const char* vendor;
        const char* product;
        bool bTarget;
    };
    const Match matches[] = {
        {"fa5e", "0a40", true}, {"FA5E", "0A40", true}, {"fa5e", "0a41", false},
        {"fb21", "9999", true}, {"fc07", "1234", true}, {"fc07", "1235", false},
    };
    for (const Match& match : matches) {
        SCOPED_TRACE(std::string(match.vendor) + ":" + match.product);
        EXPECT_EQ(match.bTarget, filters.IsTarget(match.vendor, match.product));
    }
    filters.AddFindList("0000", "0000");
    EXPECT_TRUE(filters.IsTarget("1111", "2222")) << "vid_0000&pid_0000 accepts every device";
}

TEST(CFindUsbListTest, BuiltInFiltersAreSixAndNameCatalogueModels)
{
    CFindUsbList& filters = *CFindUsbList::GetInstance();
    filters.RemoveAll();
    filters.AddStartUpFilter();
    filters.AddEnumerationFilters();
    EXPECT_EQ(6, filters.GetCount());

    // Every vendor of a filter, and every product a filter names, has rows in the catalogue.
    std::vector<UsbFilterRow> rows = GetEnumerationUsbFilters();
    rows.push_back(GetStartUpUsbFilter());
    const CZPNDeviceList& catalogue = *CZPNDeviceList::GetInstance();
    for (const UsbFilterRow& row : rows) {
        SCOPED_TRACE(std::string(row.pszVendorId) + ":" + row.pszProductId);
        bool bFound = false;
        for (int i = 0; i < catalogue.GetCount() && !bFound; ++i) {
            const CZPNDeviceInfo& info = catalogue.GetAt(i);
            bFound =
                info.GetVendorId().Equals(row.pszVendorId) &&
                (std::string(row.pszProductId) == "0000" || info.GetProductId().Equals(row.pszProductId));
        }
        EXPECT_TRUE(bFound);
    }
}

TEST_F(UsbEnumerationTest, BadDevicesAreTracedAndLeftOut)
{
    // lp0, lp3 and lp9 are good; every other entry is spoilt in one way.
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    m_tree.Plug(1, "fa5e", "0a40", "V-2", "/dev/null");
    m_tree.RemoveAttribute(1, "idVendor");
    m_tree.Plug(2, "fa5e", "", "V-3", "/dev/null");
    m_tree.Plug(3, "FA5E", "0A40", nullptr, "/dev/null");  // no serial is no fault
    m_tree.Plug(4, "fa5e", "0a4g", "V-5", "/dev/null");
    m_tree.Plug(5, "fa5e", "0a40", "V-6", "/dev/null");
    m_tree.WriteAttribute(5, "serial", std::string(CRegistUsb::kMaxSerialBytes + 1, 'S'));
    m_tree.Plug(6, "fa5e", "0a40", "V-7", "/dev/null");
    m_tree.WriteAttribute(6, "idProduct", "0a40" + std::string(100, ' '));
    m_tree.Plug(7, "fa5e", "0a40", "V-8", m_tree.Root());  // a folder, not a device
    m_tree.Plug(8, "fa5e", "0a40", "V-9", "/dev/null");
    m_tree.RemoveNode(8);  // gone between the walk and the open
    m_tree.Plug(9, "fa5e", "0a41", "V-\x01", "/dev/null");
    m_tree.Plug(10, "fa5e", "0a41", "V-11", "/dev/null");
    m_tree.Plug(11, "abcd", "0a41", "V-12", "/dev/null");  // no filter matches

    TraceCapture traces(kMainTraceKey);
    CRegistUsb enumeration;
    enumeration.Enumerate();
    EXPECT_EQ((std::vector<std::string>{Node(0), Node(3), Node(10)}), Items(enumeration.GetPathList()));
    const auto& devices = enumeration.GetDevices();
    ASSERT_EQ(3u, devices.size());
    EXPECT_STREQ("0a40", devices[0]->strProductId.GetBuffer());
    EXPECT_STREQ("0a40", devices[1]->strProductId.GetBuffer());
    EXPECT_STREQ("0a41", devices[2]->strProductId.GetBuffer());
    EXPECT_STREQ("USB01:", devices[0]->strPortName.GetBuffer());
    EXPECT_STREQ("USB03:", devices[2]->strPortName.GetBuffer());
    EXPECT_EQ(1, devices[0]->nOrdinal);
    EXPECT_EQ(2, devices[1]->nOrdinal);
    EXPECT_EQ(1, devices[2]->nOrdinal);
    EXPECT_STREQ("fa5e", devices[1]->strVendorId.GetBuffer());
    EXPECT_STREQ("", devices[1]->strSerial.GetBuffer());

    const std::string text = traces.Text();
    for (const char* expected :
         {"lp1 : idVendor missing", "lp2 : idProduct is not a USB id", "lp4 : idProduct is not a USB id",
          "lp5 : serial too long", "lp6 : idProduct too long", "lp9 : serial holds control characters"}) {
        EXPECT_NE(std::string::npos, text.find(expected)) << expected;
    }
    EXPECT_NE(std::string::npos, text.find(Node(7) + " left out"));
    EXPECT_NE(std::string::npos, text.find(Node(8) + " left out"));

    // Without the filter the foreign device is listed too; without the open check, the folder node
    // counts as attached while the removed node does not.
    CRegistUsb all(false);
    all.SetCheckOpen(false);
    all.Enumerate();
    EXPECT_EQ((std::vector<std::string>{Node(0), Node(3), Node(7), Node(10), Node(11)}),
              Items(all.GetPathList()));
}

TEST_F(UsbEnumerationTest, EveryNameFormResolves)
{
    // Two printers of one model, a printer of another vendor, and two printers sharing a serial.
    m_tree.Plug(0, "fa5e", "0a40", "V-1", "/dev/null");
    m_tree.Plug(1, "fa5e", "0a40", "V-2", "/dev/null");
    m_tree.Plug(2, "fb21", "1a20", "K-77", "/dev/null");
    m_tree.Plug(3, "fa5e", "0c30", "TWIN", "/dev/null");
    m_tree.Plug(4, "fa5e", "0c31", "twin", "/dev/null");
    const std::string both = Node(0) + "|" + Node(1);
    const std::string twins = Node(3) + "|" + Node(4);

    struct Case
    {
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {"USB01:", Node(0)},
        {"usb02:", Node(1)},
        {"USB3:", Node(2)},
        {"USB09:", Node(4)},  // past the end: the last printer
        {"USB99999999999999:", Node(4)},
        {"usb", Node(0)},
        {"USB7", Node(0)},  // no colon: no number
        {"USB:", ""},
        {"USB0:", ""},
        {"USB00:", ""},
        {"USB-1:", ""},
        {"USBx:", ""},
        {"pid_0a40", both},
        {"PID_0A40", both},
        {"0a40", both},
        {"1A20", Node(2)},
        {"pid_0a4", ""},
        {"pid_0a40x", ""},
        {"beef", ""},
        {"VL-420", both},  // a catalogue model: its product id
        {"vm-30i", Node(3)},
        {"KL-400", ""},  // a model that is not attached
        {"K-77", Node(2)},
        {"k-77", Node(2)},
        {"twin", twins},  // one serial on two devices opens nothing
        {"nobody", ""},
        {Node(2), Node(2)},
        {m_tree.Root() + "/dev/usb/../usb/lp1", m_tree.Root() + "/dev/usb/../usb/lp1"},
        {m_tree.Root() + "/dev/null", ""},  // under the node folder but no printer's node
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path, ResolveUsbPortName(c.name.c_str()).GetBuffer());
    }
    EXPECT_EQ(twins, GetUsbPathsBySerial("TWIN").GetBuffer());
    EXPECT_EQ(both, GetUsbPathsByProductId("0A40").GetBuffer());

    TraceCapture traces(kMainTraceKey);
    ResolveUsbPortName("USB0:");
    EXPECT_EQ(1, traces.Count("USB0: names no printer position"));
}

TEST_F(UsbEnumerationTest, WithoutPrintersEveryFormResolvesToNothing)
{
    m_tree.Plug(0, "abcd", "0a40", "V-1", "/dev/null");  // attached, but of no maker served
    for (const char* name : {"USB01:", "usb", "pid_0a40", "0a40", "VL-420", "V-1"}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ("", ResolveUsbPortName(name).GetBuffer());
    }
    EXPECT_EQ(0, GetUsbPathList().GetCount());
}

}  // namespace
