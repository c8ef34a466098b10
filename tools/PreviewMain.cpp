// ostra-preview: draws the labels of a recorded job (the bytes a printer got, as the emulator records
// them) as PNG pictures at the printer's resolution. The first label goes to OUT.png, the next ones to
// OUT-2.png, OUT-3.png, ...; a job without a print command gives the label it was building. What could
// not be drawn as asked is listed on standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "CLabelInterpreter.h"
#include "GuiRuntime.h"
#include "LabelPng.h"
#include "TextConversion.h"

namespace {

constexpr const char* kUsage =
    "usage: ostra-preview [--model NAME] [--code-page NAME] IN.bin OUT.png\n"
    "Draws each label of the recorded job IN.bin: the first as OUT.png, the next as OUT-2.png, ...\n"
    "  --model NAME      the printer model whose resolution and widths apply (default VL-420)\n"
    "  --code-page NAME  the 8-bit code page the job's texts are in (an iconv name; default CP1252)\n";

// OUT.png for the first label, OUT-n.png for label n.
std::string PathOf(const std::string& strOut, int nNumber)
{
    if (nNumber <= 1) return strOut;
    const auto nDot = strOut.rfind('.');
    const auto nSlash = strOut.rfind('/');
    const bool bExtension = nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash);
    const std::string strSuffix = "-" + std::to_string(nNumber);
    return bExtension ? strOut.substr(0, nDot) + strSuffix + strOut.substr(nDot) : strOut + strSuffix;
}

bool Write(const PreviewLabel& label, const std::string& strPath, const char* pszIn)
{
    for (const std::string& line : label.problems.GetLines())
        std::fprintf(stderr, "%s: %s\n", pszIn, line.c_str());
    XStringA error;
    if (!WriteLabelPng(label, strPath.c_str(), error)) {
        std::fprintf(stderr, "ostra-preview: %s\n", error.GetBuffer());
        return false;
    }
    std::printf("%s: %d x %d dots at %d dpi\n", strPath.c_str(), label.picture.GetWidth(),
                label.picture.GetHeight(), label.nDpi);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string strModel = PreviewModel::kDefaultModel;
    const char* pszIn = nullptr;
    const char* pszOut = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if ((strArg == "--model" || strArg == "--code-page") && i + 1 < argc) {
            const char* pszValue = argv[++i];
            if (strArg == "--model") {
                strModel = pszValue;
            } else if (!SetSystemCodePage(pszValue)) {
                std::fprintf(stderr, "ostra-preview: unknown code page %s\n", pszValue);
                return 2;
            }
        } else if (strArg == "--help" || strArg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (pszIn == nullptr) {
            pszIn = argv[i];
        } else if (pszOut == nullptr) {
            pszOut = argv[i];
        } else {
            pszIn = nullptr;
            break;
        }
    }
    if (pszIn == nullptr || pszOut == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    PreviewModel model;
    if (!PreviewModel::FromCatalogue(strModel.c_str(), model)) {
        std::fprintf(stderr, "ostra-preview: no label printer model %s in the catalogue\n", strModel.c_str());
        return 2;
    }
    std::FILE* pFile = std::fopen(pszIn, "rb");
    if (pFile == nullptr) {
        std::fprintf(stderr, "ostra-preview: %s: %s\n", pszIn, std::strerror(errno));
        return 1;
    }
    // Vector texts are drawn with a TrueType face, which needs the GUI object (offscreen).
    StartGuiRuntime(true);

    bool bOk = true;
    const std::string strOut = pszOut;
    CLabelInterpreter interpreter(
        model, [&](PreviewLabel& label) { bOk = Write(label, PathOf(strOut, label.nNumber), pszIn) && bOk; });
    unsigned char buffer[64 * 1024];
    std::size_t nRead = 0;
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0) interpreter.Feed(buffer, nRead);
    const bool bReadError = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bReadError) {
        std::fprintf(stderr, "ostra-preview: %s: read error\n", pszIn);
        return 1;
    }
    interpreter.Finish();
    if (interpreter.GetPrintedCount() == 0 || interpreter.HasPending()) {
        const PreviewLabel pending = interpreter.RenderPending();
        if (interpreter.GetPrintedCount() == 0) {
            bOk = Write(pending, strOut, pszIn) && bOk;
        } else {
            std::fprintf(stderr, "%s: commands after the last print command were not printed\n", pszIn);
        }
    }
    StopGuiRuntime();
    return bOk ? 0 : 1;
}
