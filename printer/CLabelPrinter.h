// The driver object of one label printer: its command buffer and the four parts that share it, the
// connection and status (CLabelConnection), the setting lines (CLabelSettings), the texts and symbols
// (CLabelTextAndSymbols) and the graphics (CLabelGraphics). Drawing and setting operations append command
// lines to the buffer; the connection's PrintBuffer and direct writes send bytes to the printer. Used by
// one thread at a time (the controller's worker, or a sample print while the worker holds back); neither
// it nor its parts have a lock.
#pragma once

#include "CLabelConnection.h"
#include "CLabelGraphics.h"
#include "CLabelSettings.h"
#include "CLabelTextAndSymbols.h"
#include "CZPNQueue.h"

class CLabelPrinter
{
public:
    CLabelPrinter() = default;
    CLabelPrinter(const CLabelPrinter&) = delete;
    CLabelPrinter& operator=(const CLabelPrinter&) = delete;

    CLabelConnection& Connection() { return m_connection; }
    const CLabelConnection& Connection() const { return m_connection; }
    CLabelSettings& Settings() { return m_settings; }
    CLabelTextAndSymbols& TextAndSymbols() { return m_textAndSymbols; }
    CLabelGraphics& Graphics() { return m_graphics; }
    // The lines collected for a label not printed yet.
    const CZPNQueue& GetCommandBuffer() const { return m_cmdBuffer; }

private:
    // First: the parts hold references to it, and the connection empties it when it closes.
    CZPNQueue m_cmdBuffer;
    CLabelConnection m_connection{m_cmdBuffer};
    CLabelSettings m_settings{m_cmdBuffer, m_connection};
    CLabelTextAndSymbols m_textAndSymbols{m_cmdBuffer};
    CLabelGraphics m_graphics{m_cmdBuffer, m_connection};
};
