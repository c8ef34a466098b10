// One row of the drawing tables: an operation on a fresh printer and the exact bytes it must append,
// or a refusal (nullptr) that appends nothing. One test thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CLabelPrinter.h"

struct LabelLineCase
{
    const char* pszName;
    std::function<bool(CLabelPrinter&)> draw;
    const char* pszBytes;  // nullptr: refused
};

inline std::string BufferText(const CLabelPrinter& printer)
{
    const CZPNQueue& buffer = printer.GetCommandBuffer();
    return std::string(reinterpret_cast<const char*>(buffer.GetData()),
                       static_cast<std::size_t>(buffer.GetLength()));
}

// Runs every row on its own printer, closed as made: lines are collected without a port.
template <std::size_t N>
void CheckLines(const LabelLineCase (&cases)[N])
{
    for (const LabelLineCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        CLabelPrinter printer;
        const bool bResult = c.draw(printer);
        if (c.pszBytes == nullptr) {
            EXPECT_FALSE(bResult);
            EXPECT_EQ("", BufferText(printer));
        } else {
            EXPECT_TRUE(bResult);
            EXPECT_EQ(c.pszBytes, BufferText(printer));
        }
    }
}
