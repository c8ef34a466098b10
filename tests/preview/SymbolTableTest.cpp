// Every bar code and symbol form the driver's operations emit, one row each: the driver writes the
// command line, the preview draws it, and where zxing-cpp reads the symbology its ZXingReader decodes
// the picture back to the data the job sent. Forms zxing does not read must draw without problems;
// the forms the preview draws as placeholders must say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "CLabelPrinter.h"
#include "LabelPng.h"
#include "LinearSymbologies.h"
#include "PreviewJob.h"
#include "TempFolder.h"

namespace {

using Draw = std::function<bool(CLabelPrinter&)>;

struct SymbolRow
{
    const char* pszForm;
    Draw draw;
    const char* pszFormat;  // ZXingReader's name; null when zxing does not read the form
    std::string strText;    // what it must decode to: the data sent
    bool bPlaceholder = false;
    const char* pszNotFormat = nullptr;  // a format the symbol must not read as (a look-alike symbology)
};

// ZXingReader's decoded bytes for one format; empty when nothing is read.
std::string RunReader(const std::string& options, const std::string& path, const char* pszFormat)
{
    const std::string command = std::string(ZXING_READER) + " " + options + " -bytes -format " + pszFormat +
                                " " + path + " 2>/dev/null";
    std::FILE* pPipe = ::popen(command.c_str(), "r");
    if (pPipe == nullptr) return "";
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pPipe)) > 0) out.append(buffer, n);
    ::pclose(pPipe);
    return out;
}

// zxing-cpp 1.4 aborts on an assertion in its pass over downscaled copies of a picture with a tall
// one-dimensional code, and its Data Matrix and Aztec finders miss a small symbol on a large white label
// that its reader of lone symbols reads: each label holds one symbol, so these are tried in turn.
std::string Decode(const std::string& path, const char* pszFormat)
{
    for (const char* pszOptions : {"", "-noscale", "-ispure"}) {
        const std::string text = RunReader(pszOptions, path, pszFormat);
        if (!text.empty()) return text;
    }
    return "";
}

constexpr int X = 60, Y = 80;

const SymbolRow kRows[] = {
    // One-dimensional bar codes, every type number of the shared table (the test below holds them to
    // it): narrow 3, wide 8, 120 dots high, text below.
    {"B1 0 Code 39",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("CODE39 TEST", X, Y, 0, 3, 8, 120, 0, 1);
     },
     "Code39", "CODE39 TEST"},
    {"B1 1 Code 128",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("Label-128 ok", X, Y, 1, 3, 8, 120, 0, 1);
     },
     "Code128", "Label-128 ok"},
    {"B1 2 Interleaved 2 of 5",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("1234567890", X, Y, 2, 3, 8, 120, 0, 1);
     },
     "ITF", "1234567890"},
    // Codabar's start and stop letters frame the data; zxing gives the data between them.
    {"B1 3 Codabar",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("A123456B", X, Y, 3, 3, 8, 120, 0, 1); },
     "Codabar", "123456"},
    {"B1 4 Code 93",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("CODE93", X, Y, 4, 3, 8, 120, 0, 1); },
     "Code93", "CODE93"},
    {"B1 5 UPC-A",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("012345678905", X, Y, 5, 3, 8, 120, 0, 1);
     },
     "UPC-A", "012345678905"},
    {"B1 6 UPC-E",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("01234565", X, Y, 6, 3, 8, 120, 0, 1); },
     "UPC-E", "01234565"},
    {"B1 7 EAN-13",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("5901234123457", X, Y, 7, 3, 8, 120, 0, 1);
     },
     "EAN-13", "5901234123457"},
    {"B1 8 EAN-8",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("96385074", X, Y, 8, 3, 8, 120, 0, 1); },
     "EAN-8", "96385074"},
    // GS1 data names its application identifiers in brackets, which are not part of the symbol's text.
    {"B1 9 GS1-128",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("[01]09501101530003", X, Y, 9, 3, 8, 120, 0, 1);
     },
     "Code128", "0109501101530003"},
    {"B1 10 Code 11",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("123-45", X, Y, 10, 3, 8, 120, 0, 1); },
     nullptr, ""},
    // Planet and Postnet are postal codes of tall and short bars, whatever the command's height.
    {"B1 11 Planet",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().draw1DBarcode("01234567890", X, Y, 11, 3, 8, 120, 0, 0);
     },
     nullptr, ""},
    {"B1 12 Industrial 2 of 5",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("12345", X, Y, 12, 3, 8, 120, 0, 1); },
     nullptr, "", false, "ITF"},
    // The look-alikes of the two-width and add-on types are not what is drawn.
    {"B1 13 Standard 2 of 5",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("12345", X, Y, 13, 3, 8, 120, 0, 1); },
     nullptr, "", false, "Code39"},
    {"B1 14 LOGMARS",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("LOGMARS", X, Y, 14, 3, 8, 120, 0, 1); },
     "Code39", "LOGMARS"},
    {"B1 15 UPC/EAN add-on",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("52495", X, Y, 15, 3, 8, 120, 0, 1); },
     nullptr, "", false, "ITF"},
    {"B1 16 Postnet",
     [](CLabelPrinter& p) { return p.TextAndSymbols().draw1DBarcode("12345", X, Y, 16, 3, 8, 120, 0, 0); },
     nullptr, ""},
    // Two-dimensional symbols, both API sets' forms.
    {"B2 P PDF417",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawPDF417("PDF417 data 0123", X, Y, 30, 5, 2, 0, 0, 1, 3, 12, 0);
     },
     "PDF417", "PDF417 data 0123"},
    {"B2 P PDF417 truncated",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawPDF417Clamped("Compact PDF417", X, Y, 30, 5, 2, 0, 1, 1, 3, 12, 0);
     },
     "PDF417", "Compact PDF417"},
    {"B2 Q QR Code model 2",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawQRCode("https://example.org/label", X, Y, 1, "M", 6, 0);
     },
     "QRCode", "https://example.org/label"},
    {"B2 Q QR Code, first API set",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().PrintQRCode(X, Y, 2, 4, 5, 0, "QRCode sample test 123");
     },
     "QRCode", "QRCode sample test 123"},
    {"B2 Q QR Code model 1",
     [](CLabelPrinter& p) { return p.TextAndSymbols().drawQRCode("model one", X, Y, 0, "L", 6, 0); }, nullptr,
     "", true},
    {"B2 D Data Matrix",
     [](CLabelPrinter& p) { return p.TextAndSymbols().drawDataMatrix("DataMatrix 42", X, Y, 4, 0); },
     "DataMatrix", "DataMatrix 42"},
    {"B2 M MaxiCode",
     [](CLabelPrinter& p) { return p.TextAndSymbols().drawMaxiCode("MaxiCode label text", X, Y, 2); },
     "MaxiCode", "MaxiCode label text"},
    {"B2 A Aztec",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawAztec("Aztec symbol data", X, Y, 5, false, 0, false, 1, 0, 0);
     },
     "Aztec", "Aztec symbol data"},
    {"B2 F Code 49",
     [](CLabelPrinter& p) { return p.TextAndSymbols().drawCode49("CODE 49", X, Y, 3, 30, 0, 0, 0, 0); },
     nullptr, ""},
    {"B2 C Codablock F",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawCODABLOCK("Codablock F data", X, Y, 3, 30, 0, false, 10, "F", 2);
     },
     nullptr, ""},
    {"B2 C Codablock A",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawCODABLOCK("Codablock A", X, Y, 3, 30, 0, false, 10, "A", 3);
     },
     nullptr, "", true},
    {"B2 C Codablock E",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawCODABLOCK("Codablock E", X, Y, 3, 30, 0, false, 10, "E", 3);
     },
     nullptr, "", true},
    {"B2 B MicroPDF417",
     [](CLabelPrinter& p) { return p.TextAndSymbols().drawMicroPDF("MicroPDF", X, Y, 3, 12, 10, 0); },
     nullptr, ""},
    // Postal and other linear symbols.
    {"B3 I Intelligent Mail",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawIMB("01234567094987654321-01234567891", X, Y, 0, true);
     },
     nullptr, ""},
    {"B3 M MSI",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawMSIBarcode("123456", X, Y, 3, 8, 120, 0, true, 1, 0);
     },
     nullptr, ""},
    {"B3 P Plessey",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawPlesseyBarcode("12345AB", X, Y, 3, 8, 120, true, 0, 0);
     },
     nullptr, ""},
    {"B3 T TLC39",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawTLC39Barcode("123456,ABCDE", X, Y, 3, 8, 80, 10, 2, 0);
     },
     nullptr, "", true},
    {"B3 R 0 DataBar",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0950110153000", X, Y, 0, 4, 1, 140, 0, 0);
     },
     "DataBar", "09501101530003"},
    {"B3 R 1 DataBar truncated",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0950110153000", X, Y, 1, 4, 1, 60, 0, 0);
     },
     nullptr, ""},
    {"B3 R 2 DataBar stacked",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0950110153000", X, Y, 2, 4, 1, 60, 0, 0);
     },
     nullptr, ""},
    {"B3 R 3 DataBar stacked omnidirectional",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0950110153000", X, Y, 3, 4, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 4 DataBar limited",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0950110153000", X, Y, 4, 4, 1, 60, 0, 0);
     },
     nullptr, ""},
    {"B3 R 5 DataBar expanded",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("(01)09501101530003(17)250101", X, Y, 5, 2, 1, 100, 0, 0);
     },
     "DataBarExpanded", "(01)09501101530003(17)250101"},
    {"B3 R 5 DataBar expanded stacked",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("[01]09501101530003[17]250101", X, Y, 5, 4, 1, 140, 4, 0);
     },
     nullptr, ""},
    {"B3 R 6 UPC-A composite",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("01234567890|[99]1234", X, Y, 6, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 7 UPC-E composite",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("0123456|[99]1234", X, Y, 7, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 8 EAN-13 composite",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("590123412345|[99]1234", X, Y, 8, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 9 EAN-8 composite",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("9638507|[99]1234", X, Y, 9, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 10 GS1-128 composite",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("[01]09501101530003|[99]1234", X, Y, 10, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
    {"B3 R 11 GS1-128 composite CC-C",
     [](CLabelPrinter& p) {
         return p.TextAndSymbols().drawRSSBarcode("[01]09501101530003|[99]1234", X, Y, 11, 3, 1, 140, 0, 0);
     },
     nullptr, ""},
};

TEST(SymbolTableTest, EveryFormIsDrawnAndReadsBackWhereZxingReadsIt)
{
    TempFolder folder;
    for (const SymbolRow& row : kRows) {
        SCOPED_TRACE(row.pszForm);
        CLabelPrinter printer;
        ASSERT_TRUE(row.draw(printer)) << "the driver refused the form";
        const CZPNQueue& buffer = printer.GetCommandBuffer();
        const std::string line(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
        const PreviewLabel label = RenderOne("SW832\r\nSL900,0,G,0\r\n" + line + "P1,1\r\n");
        ASSERT_GT(label.picture.CountBlack(), 500) << line;
        const std::string problems = ProblemText(label);
        if (row.bPlaceholder) {
            EXPECT_NE(std::string::npos, problems.find("placeholder")) << problems;
            continue;
        }
        EXPECT_TRUE(problems.empty()) << line << problems;
        if (row.pszFormat == nullptr && row.pszNotFormat == nullptr) continue;
        const std::string path = folder.File("symbol.png");
        XStringA error;
        ASSERT_TRUE(WriteLabelPng(label, path.c_str(), error)) << error.GetBuffer();
        if (row.pszFormat != nullptr) EXPECT_EQ(row.strText, Decode(path, row.pszFormat)) << line;
        if (row.pszNotFormat != nullptr) EXPECT_EQ("", Decode(path, row.pszNotFormat)) << line;
    }
}

// The rows of the one-dimensional command are the shared table's types, each named as it names them.
TEST(SymbolTableTest, EveryTypeNumberOfTheTableHasItsRow)
{
    for (std::size_t i = 0; i < LinearSymbologies::kNames.size(); ++i) {
        const std::string form = "B1 " + std::to_string(i) + " " + std::string(LinearSymbologies::kNames[i]);
        const bool bFound = std::any_of(std::begin(kRows), std::end(kRows),
                                        [&](const SymbolRow& row) { return form == row.pszForm; });
        EXPECT_TRUE(bFound) << form;
    }
}

// The heights of the bars of a postal code drawn upright: the ink's height in each column that has ink.
std::set<int> BarHeights(const CMonoRaster& picture)
{
    std::set<int> heights;
    for (int x = 0; x < picture.GetWidth(); ++x) {
        int nInk = 0;
        for (int y = 0; y < picture.GetHeight(); ++y) nInk += picture.Get(x, y) ? 1 : 0;
        if (nInk > 0) heights.insert(nInk);
    }
    return heights;
}

// Postal codes are drawn as tall and short bars, not as full-height bar codes of the command's height.
TEST(SymbolTableTest, PlanetAndPostnetAreTallAndShortBars)
{
    for (const int nType : {static_cast<int>(LinearSymbologies::Type::kPlanet),
                            static_cast<int>(LinearSymbologies::Type::kPostnet)}) {
        SCOPED_TRACE(nType);
        CLabelPrinter printer;
        ASSERT_TRUE(printer.TextAndSymbols().draw1DBarcode("01234567890", X, Y, nType, 3, 8, 120, 0, 0));
        const CZPNQueue& buffer = printer.GetCommandBuffer();
        const std::string line(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
        const PreviewLabel label = RenderOne("SW832\r\nSL900,0,G,0\r\n" + line + "P1,1\r\n");
        EXPECT_EQ("", ProblemText(label));
        const std::set<int> heights = BarHeights(label.picture);
        ASSERT_EQ(2u, heights.size()) << "bar heights: " << heights.size();
        EXPECT_LT(*heights.rbegin(), 120) << "drawn at the command's height, not as a postal code";
        EXPECT_LT(*heights.begin() * 3, *heights.rbegin() * 2) << "the short bars are not short";
    }
}

}  // namespace
