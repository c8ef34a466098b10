// The models this system knows. The names and USB ids are this project's own. The class code is the
// class number times 10 plus a variant digit: 0x unknown device, 1x label printer, 2x receipt printer,
// 3x mobile receipt printer, 4x interface box, 5x customer display, 6x kiosk printer, 7x mobile label
// printer. Model fields may hold alternative names after "|"; the first is the display name. Devices
// without a printing geometry have rows of five fields.
#include "DeviceCatalogueRows.h"

namespace {

constexpr int kNoGeometry = -1;

struct Row
{
    const char* pszVendor;
    const char* pszVendorId;
    const char* pszProductId;
    const char* pszModel;
    int nClassCode;
    int nDpi = kNoGeometry;
    int nMaxWidth = 0;
    int nPaperWidth = 0;
    int nFlag = 0;
};

// clang-format off
constexpr Row kRows[] = {
//   vendor     vid      pid      model(s)                 class  dpi  width paper flag
    {"VELD",    "fa5e",  "0a10",  "VL-200",                 10,  203,   448,  2,  0},
    {"VELD",    "fa5e",  "0a11",  "VL-200D",                10,  203,   448,  2,  1},
    {"VELD",    "fa5e",  "0a20",  "VL-300|VL-300E",         10,  203,   576,  3,  0},
    {"VELD",    "fa5e",  "0a21",  "VL-300T",                11,  300,   832,  3,  1},
    {"VELD",    "fa5e",  "0a40",  "VL-420",                 10,  203,   832,  4,  0},
    {"VELD",    "fa5e",  "0a41",  "VL-420T|VL-420 Pro",     11,  300,  1248,  4,  1},
    {"VELD",    "fa5e",  "0a42",  "VL-460",                 12,  600,  2496,  4,  1},
    {"VELD",    "fa5e",  "0a50",  "VL-4X Industrial",       12,  203,   832,  4,  1},
    {"VELD",    "fa5e",  "0a51",  "VL-4X Industrial 300",   12,  300,  1248,  4,  1},
    {"VELD",    "fa5e",  "0c20",  "VM-20",                  70,  203,   384,  2,  0},
    {"VELD",    "fa5e",  "0c30",  "VM-30|VM-30i",           70,  203,   576,  3,  0},
    {"VELD",    "fa5e",  "0c31",  "VM-30W",                 71,  203,   576,  3,  1},
    {"VELD",    "fa5e",  "0c40",  "VM-40",                  70,  203,   832,  4,  0},
    {"VELD",    "fa5e",  "0c41",  "VM-40W",                 71,  203,   832,  4,  1},
    {"VELD",    "fa5e",  "0b10",  "VR-58",                  20,  203,   384,  2,  0},
    {"VELD",    "fa5e",  "0b20",  "VR-80",                  20,  203,   576,  3,  1},
    {"VELD",    "fa5e",  "0b21",  "VR-80C",                 21},
    {"VELD",    "fa5e",  "0b30",  "VR-80K",                 60,  203,   576,  3,  1},
    {"VELD",    "fa5e",  "0d20",  "VP-20 Mobile",           30,  203,   384,  2,  0},
    {"VELD",    "fa5e",  "0d30",  "VP-30 Mobile",           30,  203,   576,  3,  0},
    {"VELD",    "fa5e",  "0e01",  "VB-1 Interface Box",     40},
    {"VELD",    "fa5e",  "0e02",  "VB-2 Interface Box",     41},
    {"VELD",    "fa5e",  "0f01",  "VD-220 Display",         50},
    {"VELD",    "fa5e",  "0f02",  "VD-240 Display",         50},
    {"VELD",    "fa5e",  "0000",  "VX Service Adapter",      0},
    {"KORRA",   "fb21",  "1a20",  "KL-300",                 10,  203,   576,  3,  0},
    {"KORRA",   "fb21",  "1a40",  "KL-400",                 10,  203,   832,  4,  0},
    {"KORRA",   "fb21",  "1c30",  "KM-30",                  70,  203,   576,  3,  0},
    {"KORRA",   "fb21",  "1b80",  "KR-80",                  20,  180,   512,  3,  0},
    {"KORRA",   "fb21",  "1b81",  "KR-80S",                 22},
    {"KORRA",   "fb21",  "1d30",  "KP-30",                  31,  203,   576,  3,  0},
    {"KORRA",   "fb21",  "1f20",  "KD-20 Display",          51},
    // A model name that reads as a product id: it is only ever looked up as one.
    {"KORRA",   "fb21",  "1f22",  "FACE",                   51},
    {"MERIDO",  "fc07",  "2b58",  "MR-58",                  20,  203,   384,  2,  0},
    {"MERIDO",  "fc07",  "2b80",  "MR-80",                  20,  203,   576,  3,  1},
    // Sold under two names with one USB id: the first row is the one found by that id.
    {"MERIDO",  "fc07",  "2b81",  "MR-80N",                 20,  203,   576,  3,  0},
    {"MERIDO",  "fc07",  "2b81",  "MR-80NX",                21,  203,   576,  3,  1},
    {"MERIDO",  "fc07",  "2e10",  "MB-10 Hub",              40},
    {"MERIDO",  "fc07",  "2a20",  "ML-20",                  10,  203,   448,  2,  0},
};
// clang-format on

}  // namespace

std::vector<XStringA> MakeDeviceCatalogueRows()
{
    std::vector<XStringA> rows;
    rows.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        XStringA strRow;
        strRow.Format("%s,%s,%s,%s,%d", row.pszVendor, row.pszVendorId, row.pszProductId, row.pszModel,
                      row.nClassCode);
        if (row.nDpi != kNoGeometry)
            strRow.AppendFormat(",%d,%d,%d,%d", row.nDpi, row.nMaxWidth, row.nPaperWidth, row.nFlag);
        rows.push_back(strRow);
    }
    return rows;
}
