// The label preview on a 4 x 6 inch label at 203 dpi (832 x 1218 dots) holding device-font and
// vector-font text, one Code 128, one QR Code and one 600 x 400 picture: the whole label from the bytes
// the driver sends to the finished picture, and as PNG; the picture alone (its share of the label); and
// what libzint alone needs to encode and raster the same two symbols through its own calls (no PNG).
// The goal is the whole label within 20 ms in Release and at most twice zint's time plus the picture's.
#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Base64Text.h"
#include "CLabelImage.h"
#include "CLabelInterpreter.h"
#include "CLabelPrinter.h"
#include "GuiRuntime.h"
#include "LabelPng.h"
#include "PngWriter.h"

namespace {

constexpr const char* kCode128 = "ABC-1234567890";
constexpr const char* kQr = "https://example.org/shipment/0123456789?from=label";

// A 600 x 400 two-colour picture with shapes and noise, as the driver sends it (compressed).
std::string PictureBytes()
{
    constexpr int kWidth = 600, kHeight = 400, kStride = (kWidth + 7) / 8;
    std::vector<unsigned char> rows(static_cast<std::size_t>(kStride * kHeight), 0);
    std::mt19937 random(1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 300, dy = y - 200;
            const bool bBlack =
                (dx * dx + dy * dy < 150 * 150) != ((x / 40 + y / 40) % 2 == 0) || random() % 17 == 0;
            if (bBlack) rows[static_cast<std::size_t>(y * kStride + x / 8)] |= 0x80 >> (x % 8);
        }
    }
    std::vector<unsigned char> png;
    XStringA error;
    WriteMonoPng(rows.data(), kWidth, kHeight, kStride, png, error);
    CLabelPrinter printer;
    printer.Graphics().drawBitmap(Base64Text(png).c_str(), 116, 780, CLabelImage::kOwnWidth, false);
    return {reinterpret_cast<const char*>(printer.GetCommandBuffer().GetData()),
            static_cast<std::size_t>(printer.GetCommandBuffer().GetLength())};
}

// What a label holds besides the picture.
enum Parts { kPictureOnly = 0, kTexts = 1, kSymbols = 2, kAll = 3 };

std::string Job(int nParts)
{
    CLabelPrinter printer;
    printer.Settings().setLength(1218, 24, "G", 0);
    if ((nParts & kTexts) != 0) {
        printer.TextAndSymbols().drawDeviceFont("SHIP TO: Example Warehouse", 40, 40, "4", 1, 1, 0, false,
                                                true, 0);
        printer.TextAndSymbols().drawDeviceFont("12 Harbour Road, Unit 7", 40, 90, "3", 1, 1, 0, false, false,
                                                0);
        printer.TextAndSymbols().drawDeviceFont("PRIORITY", 520, 40, "5", 1, 1, 0, true, false, 0);
        printer.TextAndSymbols().drawVectorFont("Handle with care", 40, 150, "U", 28, 36, "0", false, false,
                                                false, 0, "L", 0);
    }
    if ((nParts & kSymbols) != 0) {
        printer.TextAndSymbols().draw1DBarcode(kCode128, 40, 220, 1, 3, 8, 160, 0, 1);
        printer.TextAndSymbols().drawQRCode(kQr, 560, 220, 1, "M", 6, 0);
    }
    const std::string head(reinterpret_cast<const char*>(printer.GetCommandBuffer().GetData()),
                           static_cast<std::size_t>(printer.GetCommandBuffer().GetLength()));
    return head + PictureBytes() + "P1,1\r\n";
}

// One label drawn from the bytes.
PreviewLabel Render(const std::string& bytes)
{
    PreviewLabel out;
    CLabelInterpreter interpreter(PreviewModel(), [&out](PreviewLabel& label) { out = std::move(label); });
    interpreter.Feed(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    interpreter.Finish();
    return out;
}

// The label with the parts of the argument: all, the picture alone, the picture and the symbols, the
// picture and the texts.
void BM_Label(benchmark::State& state)
{
    const std::string bytes = Job(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Render(bytes).picture.IsEmpty());
}
BENCHMARK(BM_Label)->Arg(kAll)->Arg(kPictureOnly)->Arg(kSymbols)->Arg(kTexts)->Unit(benchmark::kMillisecond);

void BM_WholeLabelAsPng(benchmark::State& state)
{
    const std::string bytes = Job(kAll);
    for (auto _ : state) {
        std::vector<unsigned char> png;
        XStringA error;
        EncodeLabelPng(Render(bytes), png, error);
        benchmark::DoNotOptimize(png.size());
    }
}
BENCHMARK(BM_WholeLabelAsPng)->Unit(benchmark::kMillisecond);

// libzint alone: encode and raster each symbol at the same module size, no text, no file.
void BM_ZintOnly(benchmark::State& state)
{
    for (auto _ : state) {
        for (const auto& [nSymbology, pszData] :
             {std::pair{BARCODE_CODE128, kCode128}, std::pair{BARCODE_QRCODE, kQr}}) {
            zint_symbol* pSymbol = ZBarcode_Create();
            pSymbol->symbology = nSymbology;
            pSymbol->show_hrt = 0;
            pSymbol->scale = nSymbology == BARCODE_QRCODE ? 3.0f : 1.5f;
            if (nSymbology == BARCODE_QRCODE) pSymbol->option_1 = 2;
            ZBarcode_Encode_and_Buffer(pSymbol, reinterpret_cast<const unsigned char*>(pszData),
                                       static_cast<int>(std::strlen(pszData)), 0);
            benchmark::DoNotOptimize(pSymbol->bitmap);
            ZBarcode_Delete(pSymbol);
        }
    }
}
BENCHMARK(BM_ZintOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Vector texts need the GUI object (offscreen).
    StartGuiRuntime(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopGuiRuntime();
    return 0;
}
