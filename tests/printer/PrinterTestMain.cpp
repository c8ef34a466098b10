// The main of the printer test programs that render text, which needs the GUI runtime; it runs on Qt's
// offscreen platform so that no display is needed.
#include <gtest/gtest.h>

#include "GuiRuntime.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!StartGuiRuntime(true)) return 1;
    const int nResult = RUN_ALL_TESTS();
    StopGuiRuntime();
    return nResult;
}
