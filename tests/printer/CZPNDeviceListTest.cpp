// The model catalogue: look-ups by name and product id, the filter, and reading rows.
#include <gtest/gtest.h>

#include "CZPNDeviceList.h"

namespace {

// Every test leaves the filter empty, as the process starts.
class CZPNDeviceListTest : public ::testing::Test
{
protected:
    // The lists belong to the one instance that all tests share, so entries left behind would hide
    // models from whichever test runs next. GoogleTest calls this even after a fatal assertion,
    // which makes it a surer place than the end of a test body.
    void TearDown() override
    {
        m_list.GetVendorFilter().RemoveAll();
        m_list.GetClassFilter().RemoveAll();
        m_list.GetModelFilter().RemoveAll();
    }
    // Turns a miss, which FindDevice reports as a null pointer, into the text "(none)", so that
    // hits and misses can stand in one table and be compared as strings.
    XStringA ModelOf(const char* pszKey) const
    {
        const CZPNDeviceInfo* pInfo = m_list.FindDevice(pszKey);
        return pInfo != nullptr ? pInfo->GetModel() : XStringA("(none)");
    }

    CZPNDeviceList& m_list = *CZPNDeviceList::GetInstance();
};

TEST_F(CZPNDeviceListTest, FindsByProductIdFormsAndByNameAlternatives)
{
    struct Case
    {
        const char* pszKey;
        const char* pszModel;
    };
    const Case cases[] = {
        {"PID_0a40", "VL-420"},  // prefix in any case
        {"pid_0a40", "VL-420"},
        {"0a40", "VL-420"},      // four hex digits
        {"PID_0A40", "(none)"},  // ids are compared with case
        {"0A40", "(none)"},
        {"pid_", "(none)"},
        {"vl-300e", "VL-300|VL-300E"},  // either alternative, any case
        {"VL-300", "VL-300|VL-300E"},
        {"vl-420 PRO", "VL-420T|VL-420 Pro"},
        {"VL-30", "(none)"},  // whole names only
        {"VL-300|VL-300E", "(none)"},
        {"2b81", "MR-80N"},  // two rows share the id: the first wins
        {"FACE", "(none)"},  // a hex-looking name is only an id
        {"", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszKey);
        EXPECT_STREQ(c.pszModel, ModelOf(c.pszKey).GetBuffer());
    }
}

TEST_F(CZPNDeviceListTest, ModelNameProductIdAndClassName)
{
    // This look-up takes the bare id only: with the "pid_" prefix, which FindDevice accepts, it
    // gives an empty string. Of the alternatives "VL-300|VL-300E" it returns the first.
    EXPECT_STREQ("VL-300", m_list.GetModelName("0a20").GetBuffer());
    EXPECT_STREQ("", m_list.GetModelName("pid_0a20").GetBuffer());
    // The opposite direction takes names only, any alternative in any case; an id gives an empty
    // string.
    EXPECT_STREQ("0a20", m_list.GetProductId("vl-300e").GetBuffer());
    EXPECT_STREQ("", m_list.GetProductId("0a20").GetBuffer());
    // The class name can be asked for by name or by prefixed id, and a miss gives a fixed text
    // instead of an empty one.
    EXPECT_STREQ("Label Printer", m_list.GetClassName("VL-420").GetBuffer());
    EXPECT_STREQ("Mobile Label Printer", m_list.GetClassName("pid_0c30").GetBuffer());
    EXPECT_STREQ("POSPrinter", m_list.GetClassName("MR-80").GetBuffer());
    EXPECT_STREQ("Unknown Device", m_list.GetClassName("no such model").GetBuffer());
}

TEST_F(CZPNDeviceListTest, VendorFilterHidesOtherVendorsEverywhere)
{
    m_list.GetVendorFilter().Add(CZPNDeviceList::kLabelVendor);
    EXPECT_EQ(nullptr, m_list.FindDevice("KL-400"));
    EXPECT_EQ(nullptr, m_list.FindDevice("pid_1a40"));
    EXPECT_STREQ("Unknown Device", m_list.GetClassName("KL-400").GetBuffer());
    EXPECT_STREQ("", m_list.GetModelName("1a40").GetBuffer());
    EXPECT_NE(nullptr, m_list.FindDevice("VL-420"));

    // Any one list that names the entry lets it through; comparisons keep case.
    m_list.GetClassFilter().Add("7");
    EXPECT_NE(nullptr, m_list.FindDevice("KM-30"));
    m_list.GetModelFilter().Add("kl-400");
    EXPECT_EQ(nullptr, m_list.FindDevice("KL-400"));
    m_list.GetModelFilter().Add("KL-400");
    EXPECT_NE(nullptr, m_list.FindDevice("KL-400"));
    // A null entry is refused even while all three lists have entries, so a failed look-up can be
    // passed straight in.
    EXPECT_FALSE(m_list.IsAllowed(nullptr));
}

TEST_F(CZPNDeviceListTest, TheCatalogueCoversWhatTheDriverNeeds)
{
    bool classes[8] = {};
    bool bFiveFields = false;
    bool bNineFields = false;
    for (int i = 0; i < m_list.GetCount(); ++i) {
        const CZPNDeviceInfo& info = m_list.GetAt(i);
        SCOPED_TRACE(info.GetModel().GetBuffer());
        const int nClass = info.GetClassNumber();
        // These two stop the test instead of only reporting, because nClass indexes the array
        // below: a class of 8 would write past its end.
        ASSERT_GE(nClass, 0);
        ASSERT_LE(nClass, 7);
        classes[nClass] = true;
        // The raw row and the parsed entry are fetched with the same index, so both lists must
        // keep the same order.
        const int nFields = m_list.GetRows().GetAt(i).Split(",", false, false).GetCount();
        bFiveFields |= nFields == 5;
        bNineFields |= nFields == 9;
        EXPECT_TRUE(nFields == 5 || nFields == 9);
        EXPECT_EQ(4, info.GetProductId().GetLength());
        EXPECT_TRUE(info.GetProductId().IsHex());
        // The other rows may have just five fields, and their resolution and widths then read as
        // 0, so the range checks apply to these two classes of one vendor.
        if (info.GetVendor() == CZPNDeviceList::kLabelVendor && (nClass == 1 || nClass == 7)) {
            EXPECT_GT(info.GetDpi(), 0);
            EXPECT_GT(info.GetMaxWidth(), 0);
            EXPECT_TRUE(info.GetPaperWidth() >= 2 && info.GetPaperWidth() <= 4);
        }
    }
    for (int nClass = 0; nClass < 8; ++nClass) EXPECT_TRUE(classes[nClass]) << nClass;
    EXPECT_TRUE(bFiveFields);
    EXPECT_TRUE(bNineFields);
}

TEST(CZPNDeviceInfoTest, ReadsRowsOfFiveAndNineFields)
{
    // Blanks around a field are dropped, code 41 yields class number 4, and the four fields this
    // row lacks read as 0 or false.
    const CZPNDeviceInfo shortRow(" ACME ,abcd,0001,Box, 41 ");
    EXPECT_STREQ("ACME", shortRow.GetVendor().GetBuffer());
    EXPECT_EQ(41, shortRow.GetClassCode());
    EXPECT_EQ(4, shortRow.GetClassNumber());
    EXPECT_EQ(0, shortRow.GetDpi());
    EXPECT_EQ(0, shortRow.GetMaxWidth());
    EXPECT_EQ(0, shortRow.GetPaperWidth());
    EXPECT_FALSE(shortRow.GetFlag());

    const CZPNDeviceInfo fullRow("V,abcd,0002,A|B,12,300,1248,4,TRUE");
    EXPECT_EQ(300, fullRow.GetDpi());
    EXPECT_EQ(1248, fullRow.GetMaxWidth());
    EXPECT_EQ(4, fullRow.GetPaperWidth());
    EXPECT_TRUE(fullRow.GetFlag());
    EXPECT_STREQ("A", fullRow.GetDisplayName().GetBuffer());
    EXPECT_FALSE(CZPNDeviceInfo("V,abcd,0002,A,12,300,1248,4,False").GetFlag());
    // Empty fields are kept in their places.
    EXPECT_EQ(4, CZPNDeviceInfo("V,,0003,,10,,,4,").GetPaperWidth());
}

}  // namespace
