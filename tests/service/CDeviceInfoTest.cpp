/*
 * Checks how a printer definition, five pieces parted by "|", is read into a CDeviceInfo and
 * written back, and how a type code becomes a name and a yes or no to being a label printer. One
 * test sends a table of texts through Parse and compares the fields; the other sends codes through
 * GetTypeName and IsLabelPrinter.
 */
#include <gtest/gtest.h>

#include "CDeviceInfo.h"

namespace {

struct ParseCase
{
    const char* name;
    const char* text;
    bool valid;
    // Refused rows leave the expected fields at these defaults, because the loop moves on before
    // comparing them.
    const char* logicalName = "";
    int type = 0;
    const char* physical = "";
    int portType = 0;
    const char* portName = "";
};

const ParseCase kParseCases[] = {
    {"network printer", "Printer1|1|X|2|COM3", true, "Printer1", 1, "X", 2, "COM3"},
    {"mobile label printer on usb", "Shelf|7|LabelDesk 200|16|/dev/usb/lp0", true, "Shelf", 7,
     "LabelDesk 200", 16, "/dev/usb/lp0"},
    {"type that is not a number", "Printer1|abc|X|2|COM3", true, "Printer1", 0, "X", 2, "COM3"},
    {"four pieces", "Printer1|1|X|2", false},
    {"six pieces", "Printer1|1|X|2|COM3|", false},
    {"empty logical name", "|1|X|2|COM3", false},
    {"empty physical name", "Printer1|1||2|COM3", false},
    {"empty port name", "Printer1|1|X|2|", false},
    {"empty type", "Printer1||X|2|COM3", false},
    {"empty port type", "Printer1|1|X||COM3", false},
    {"empty text", "", false},
};

TEST(CDeviceInfoTest, ParseReadsFivePiecesAndRefusesMissingFields)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(c.text);
        // Asserted, not just expected: in a valid row a null info would be dereferenced below. A
        // failure here ends the whole test, so later rows are not run.
        ASSERT_EQ(c.valid, info != nullptr);
        if (!c.valid) continue;
        EXPECT_STREQ(c.logicalName, info->m_strLogicalName.GetBuffer());
        EXPECT_EQ(c.type, info->m_nPrinterType);
        EXPECT_STREQ(c.physical, info->m_strPhysical.GetBuffer());
        EXPECT_EQ(c.portType, info->m_nPortType);
        EXPECT_STREQ(c.portName, info->m_strPortName.GetBuffer());
        // The text made from a parsed definition reads back the same.
        if (c.type != 0) {
            // The row with "abc" is left out: its type was read as 0, so the original piece is
            // lost and the text cannot come back the same.
            EXPECT_STREQ(c.text, info->GetDeviceText().GetBuffer());
        }
    }
}

TEST(CDeviceInfoTest, TypeNamesAndControllerTypes)
{
    const struct
    {
        int code;
        const char* name;
        bool labelPrinter;
    } cases[] = {
        {1, "Label Printer", true},           {2, "POSPrinter", false},
        {3, "Mobile Receipt Printer", false}, {4, "Hubro", false},
        {5, "Unknown Device", false},         {6, "Kiosk Printer", false},
        {7, "Mobile Label Printer", true},    {0, "Unknown Device", false},
        {-1, "Unknown Device", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(c.name, CDeviceInfo::GetTypeName(c.code).GetBuffer());
        EXPECT_EQ(c.labelPrinter, CDeviceInfo("P", c.code, "X", 2, "COM3").IsLabelPrinter());
    }
}

}  // namespace
