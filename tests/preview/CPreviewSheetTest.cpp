// The sheet of a preview: which labels of a job it takes, and the sheet it refuses before drawing.
#include <gtest/gtest.h>

#include <string>

#include "CLabelInterpreter.h"
#include "CPreviewSheet.h"

namespace {

constexpr std::int64_t kFourBySixAt600 = 2400LL * 3600;

std::string Repeated(const std::string& text, int nTimes)
{
    std::string out;
    for (int i = 0; i < nTimes; ++i) out += text;
    return out;
}

TEST(CPreviewSheetTest, LabelsAreDrawnOnlyWhileTheSheetHoldsThem)
{
    PreviewModel printer600;
    printer600.nDpi = 600;
    printer600.nMaxWidth = 2400;
    struct Row
    {
        const char* pszCase;
        PreviewModel model;
        std::string strBytes;
        std::int64_t nMaxDots;
        int nDrawn;         // labels that reach the sheet
        int nRefusedWidth;  // 0: nothing refused
        std::int64_t nRefusedHeight;
    };
    const Row rows[] = {
        {"a 4 x 6 inch label at 600 dpi", printer600, "SW2400\r\nSL3600,0,G,0\r\nP1,1\r\n", kFourBySixAt600,
         1, 0, 0},
        {"the longest label the length setting takes", PreviewModel(), "SL320000,0,G,0\r\nP1,1\r\n",
         kFourBySixAt600, 0, 832, 320000},
        {"a narrow long label under a wide one costs the sheet's width", PreviewModel(),
         "SW8\r\nSL100000,0,G,0\r\nP1,1\r\nSW832\r\nSL100,0,G,0\r\nP1,1\r\n", 1'000'000, 1, 832,
         100000 + 16 + 100},
        {"labels after a refused one are not drawn", PreviewModel(),
         "SL1000,0,G,0\r\nP1,1\r\nSL3000,0,G,0\r\nP1,1\r\nSL10,0,G,0\r\nP1,1\r\n", 2'000'000, 1, 832, 4016},
        {"labels beyond the most a sheet holds are left out", PreviewModel(),
         Repeated("SL100,0,G,0\r\nP1,1\r\n", 20), kFourBySixAt600, 16, 0, 0},
        {"a job that prints nothing shows its label only when it fits", PreviewModel(), "SL320000,0,G,0\r\n",
         kFourBySixAt600, 0, 832, 320000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszCase);
        CPreviewSheet sheet(16, row.nMaxDots);
        CLabelInterpreter interpreter(row.model, [&sheet](PreviewLabel& label) { sheet.Add(label); });
        interpreter.SetSizeCheck([&sheet](int nWidth, int nHeight) { return sheet.Admit(nWidth, nHeight); });
        interpreter.Feed(reinterpret_cast<const unsigned char*>(row.strBytes.data()), row.strBytes.size());
        interpreter.Finish();
        if (interpreter.GetPrintedCount() == 0) {
            PreviewLabel pending = interpreter.RenderPending();
            EXPECT_EQ(row.nDrawn == 0, pending.picture.IsEmpty());
            if (!pending.picture.IsEmpty()) sheet.Add(pending);
        }
        EXPECT_EQ(row.nDrawn, sheet.GetCount());
        EXPECT_EQ(row.nRefusedWidth > 0, sheet.IsTooLarge());
        EXPECT_EQ(row.nRefusedWidth, sheet.GetRefusedWidth());
        EXPECT_EQ(row.nRefusedHeight, sheet.GetRefusedHeight());
    }
}

}  // namespace
