/*
 * Decodes a printer's byte stream with a small state machine and collects the drawing commands of
 * the label in progress. Feed sends bytes to the text, header, skip or graphic-row handling;
 * complete lines go through TakeLine, which keeps drawing commands as items and hands the rest to
 * TakeSetting. Binary graphics become items through StartGraphic, FeedGraphic and EndGraphic. A
 * print command renders the items and then clears them together with their byte count and the
 * problems, while the settings carry over to the next label. Finish must follow the last Feed so
 * that an unfinished line or graphic is not lost.
 */
#include "CLabelInterpreter.h"

#include <algorithm>
#include <cstring>

#include "CLabelRenderer.h"
#include "CommandText.h"

namespace {

// A text shorter than the prefix simply compares unequal, since substr stops at its end.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A text command: its letter and a number ("TA" is the tear-off setting).
bool IsTextCommand(std::string_view line)
{
    return line.size() > 1 && (line[0] == 'T' || line[0] == 'V') &&
           (line[1] == '-' || (line[1] >= '0' && line[1] <= '9'));
}

// The commands whose last field is quoted data.
bool IsQuotedCommand(std::string_view line)
{
    return IsTextCommand(line) || StartsWith(line, "B1") || StartsWith(line, "B2") ||
           StartsWith(line, "B3") || StartsWith(line, ">RFW") || StartsWith(line, ">RFZ");
}

// Commands accepted here need a matching branch in CLabelRenderer::DrawCommand; without one they
// would be kept and then draw nothing.
bool IsDrawingCommand(std::string_view line)
{
    return IsTextCommand(line) || StartsWith(line, "B1") || StartsWith(line, "B2") ||
           StartsWith(line, "B3") || StartsWith(line, "BD") || StartsWith(line, "CD");
}

// Settings that change nothing a picture shows: speed, density, back feed, printing type, tear-off,
// the cutter, character sets, the two-value setting of the second paper block, RFID.
bool IsInvisibleSetting(std::string_view line)
{
    for (const char* prefix : {"SS", "SD", "SF", "ST", "TA", "CUT", "CS", "KA", ">RF"}) {
        if (StartsWith(line, prefix)) return true;
    }
    return false;
}

// Prepares input for a message: at most 24 characters, with control and non-ASCII bytes replaced,
// so binary data cannot garble the problem list.
std::string Shown(std::string_view text)
{
    std::string shown;
    for (const char c : text.substr(0, 24)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    return shown;
}

}  // namespace

CLabelInterpreter::CLabelInterpreter(const PreviewModel& model, PrintedHandler onPrinted)
    : m_model(model), m_onPrinted(std::move(onPrinted))
{}

// All progress is held in members, so a piece may end anywhere, even inside a header or between a
// run byte and its count.
void CLabelInterpreter::Feed(const unsigned char* pBytes, std::size_t nCount)
{
    std::size_t i = 0;
    while (i < nCount) {
        if (m_state == State::kGraphicRows) {
            // In this state at least one byte of the graphic is still due, so the call consumes
            // something and the loop moves on. It may stop early, and what follows the graphic is
            // then read as text.
            i += FeedGraphic(pBytes + i, nCount - i);
            continue;
        }
        const unsigned char c = pBytes[i++];
        if (m_state == State::kGraphicHeader) {
            m_header[m_nHeaderBytes++] = c;
            if (m_nHeaderBytes == 8) StartGraphic();
        } else if (m_state == State::kSkipLine) {
            if (c == '\n') m_state = State::kText;
        } else {
            FeedText(c);
        }
    }
}

void CLabelInterpreter::FeedText(unsigned char c)
{
    // A zero byte between commands is the idle-line probe the network and parallel ports send; a
    // printer skips it. Inside a line ("LCR" and its zero) and in graphic rows it stays data.
    if (c == 0 && m_line.empty()) return;
    if (c == '\n') {
        ++m_nLine;
        std::string line;
        // Swapping empties m_line for the next line while the local string keeps the text alive
        // for the views TakeLine works with.
        line.swap(m_line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        TakeLine(line);
        return;
    }
    m_line.push_back(static_cast<char>(c));
    // A graphic begins where a line would: "LD", or "LCR" and a zero byte, then the header's 8 bytes.
    if (m_line.size() <= 4 && m_line[0] == 'L') {
        const bool bPlain = m_line == std::string_view("LD", 2);
        // The explicit length makes the zero byte part of the comparison; a plain literal would
        // end at "LCR".
        const bool bCompressed = m_line == std::string_view("LCR\0", 4);
        if (bPlain || bCompressed) {
            // A graphic counts as one line here, so its problems carry a number of their own.
            ++m_nLine;
            m_line.clear();
            m_bCompressed = bCompressed;
            m_nHeaderBytes = 0;
            m_state = State::kGraphicHeader;
        }
        return;
    }
    if (m_line.size() > kMaxLineBytes) {
        // The long line is counted now because kSkipLine drops the rest up to the line feed
        // without counting it again.
        ++m_nLine;
        m_problems.Add(m_nLine, "a line longer than %zu bytes (\"%s...\"); skipped", kMaxLineBytes,
                       Shown(m_line).c_str());
        m_line.clear();
        m_state = State::kSkipLine;
    }
}

void CLabelInterpreter::TakeLine(std::string_view line)
{
    while (!line.empty()) {
        std::string_view rest;
        // Data is quoted up to the line's last quote; a command that follows it without a line end of its
        // own (a line written straight to the printer) is read on its own.
        if (IsQuotedCommand(line)) {
            const auto nOpen = line.find('\'');
            const auto nClose = line.rfind('\'');
            // With a single quote nOpen equals nClose and the line stays whole. For T1,'AB'P1 the
            // command is cut after the second quote and P1 becomes the next round's line.
            if (nOpen != std::string_view::npos && nClose > nOpen && nClose + 1 < line.size()) {
                rest = line.substr(nClose + 1);
                line = line.substr(0, nClose + 1);
            }
        }
        if (IsDrawingCommand(line)) {
            PreviewItem item;
            item.nLine = m_nLine;
            item.strCommand.assign(line);
            Keep(std::move(item));
        } else {
            TakeSetting(line);
        }
        line = rest;
    }
}

void CLabelInterpreter::TakeSetting(std::string_view line)
{
    if (line.front() == '^' || IsInvisibleSetting(line)) return;
    // Clearing drops the items and their byte count together; settings and problems noted so far
    // remain.
    if (line == "CB") {
        m_items.clear();
        m_nItemBytes = 0;
        return;
    }
    // The min keeps substr within range for a line of one character.
    const CommandFields fields = SplitFields(line.substr(std::min<std::size_t>(line.size(), 2)), false);
    int n[2] = {};
    // Reads the first nCount fields into n, which has room for two. A missing or unreadable field
    // is reported and ends the command, so the callers return before changing a setting.
    auto numbers = [&](std::size_t nCount) {
        for (std::size_t i = 0; i < nCount; ++i) {
            if (i >= fields.values.size() || !ReadNumber(fields.values[i], n[i])) {
                m_problems.Add(m_nLine, "\"%s\" is malformed; ignored", Shown(line).c_str());
                return false;
            }
        }
        return true;
    };
    // The number after P is not used: P3 draws and hands over one label, just as P1 does.
    if (line.front() == 'P' && line.size() > 1 && (line[1] == '-' || (line[1] >= '0' && line[1] <= '9'))) {
        Print();
    } else if (StartsWith(line, "SW")) {
        if (!numbers(1)) return;
        if (n[0] < 1 || n[0] > m_model.nMaxWidth) {
            m_problems.Add(m_nLine, "print width %d is outside 1-%d (%s); %d used", n[0], m_model.nMaxWidth,
                           m_model.strName.GetBuffer(), std::clamp(n[0], 1, m_model.nMaxWidth));
        }
        // An out-of-range width is pulled to the nearest limit: with a maximum of 832, SW2000
        // gives 832 and SW0 gives 1.
        m_settings.nWidth = std::clamp(n[0], 1, m_model.nMaxWidth);
    } else if (StartsWith(line, "SL")) {
        // One value is the feed offset; the length form has four.
        if (fields.values.size() == 1) return;
        if (!numbers(1)) return;
        // Unlike the width, a bad length is not clamped; the length set earlier stays in force.
        if (n[0] < 1 || n[0] > LabelSettings::kMaxLength) {
            m_problems.Add(m_nLine, "label length %d is outside 1-%d; ignored", n[0],
                           LabelSettings::kMaxLength);
            return;
        }
        m_settings.nLength = n[0];
    } else if (StartsWith(line, "SM")) {
        if (!numbers(2)) return;
        // Margins are clamped without a report, so a negative one becomes 0 and the renderer never
        // shifts an item to the left or upwards.
        m_settings.nMarginX = std::clamp(n[0], 0, LabelSettings::kMaxLength);
        m_settings.nMarginY = std::clamp(n[1], 0, LabelSettings::kMaxLength);
    } else if (StartsWith(line, "SO")) {
        if (line == "SOB" || line == "SOT") {
            m_settings.bBottomFirst = line == "SOB";
        } else {
            m_problems.Add(m_nLine, "orientation \"%s\" is not SOB or SOT; ignored", Shown(line).c_str());
        }
    } else {
        m_problems.Add(m_nLine, "unknown command \"%s\"; ignored", Shown(line).c_str());
    }
}

void CLabelInterpreter::StartGraphic()
{
    // Header words are 16 bits, low byte first: 0x40 0x01 reads as 320.
    auto word = [this](int i) { return m_header[i] | (m_header[i + 1] << 8); };
    m_graphic = PreviewItem();
    m_graphic.nLine = m_nLine;
    m_graphic.bGraphic = true;
    m_graphic.x = word(0);
    m_graphic.y = word(2);
    m_nGraphicBytesPerRow = word(4);
    m_nGraphicRows = word(6);
    // Two 16-bit sizes can multiply to over four thousand million, more than an int holds, hence
    // the 64-bit total.
    m_nGraphicTotal = static_cast<long long>(m_nGraphicBytesPerRow) * m_nGraphicRows;
    m_nGraphicDone = 0;
    m_nRunByte = -1;
    // Only what can reach the widest label the model takes, margin or not, is kept.
    const int nRoom = std::max(0, m_model.nMaxWidth - m_graphic.x);
    // Rounds the room up to whole bytes: at x = 830 on a model 832 dots wide, 2 dots remain and
    // one byte per row is kept.
    m_graphic.nBytesPerRow = std::min(m_nGraphicBytesPerRow, (nRoom + 7) / 8);
    m_graphic.nRows = std::clamp(LabelSettings::kMaxLength - m_graphic.y, 0, m_nGraphicRows);
    m_graphic.bCut = m_graphic.nBytesPerRow < m_nGraphicBytesPerRow || m_graphic.nRows < m_nGraphicRows;
    const std::size_t nKept = static_cast<std::size_t>(m_graphic.nBytesPerRow) * m_graphic.nRows;
    if (m_nItemBytes + nKept > kMaxLabelBytes) {
        m_problems.Add(m_nLine, "the label holds more than %zu bytes of commands; graphic dropped",
                       kMaxLabelBytes);
        // Only the storage is given up. The total stays as announced, so the graphic's bytes are
        // still read and discarded instead of being taken for commands.
        m_graphic.nBytesPerRow = m_graphic.nRows = 0;
    }
    m_graphic.rows.assign(static_cast<std::size_t>(m_graphic.nBytesPerRow) * m_graphic.nRows, 0);
    m_state = State::kGraphicRows;
    // An empty graphic has no bytes to wait for, so it ends with its header.
    if (m_nGraphicTotal == 0) EndGraphic();
}

void CLabelInterpreter::PutGraphicByte(unsigned char b)
{
    // Position is counted in the graphic as sent, storage in the trimmed one. With 100 bytes per
    // row sent and 4 kept, byte 203 is row 2, column 3 and goes to index 11. The divisor is not 0
    // here, because callers stop at a total of 0.
    const long long nRow = m_nGraphicDone / m_nGraphicBytesPerRow;
    const long long nColumn = m_nGraphicDone % m_nGraphicBytesPerRow;
    if (nRow < m_graphic.nRows && nColumn < m_graphic.nBytesPerRow)
        m_graphic.rows[static_cast<std::size_t>(nRow * m_graphic.nBytesPerRow + nColumn)] = b;
    ++m_nGraphicDone;
}

std::size_t CLabelInterpreter::FeedGraphic(const unsigned char* pBytes, std::size_t nCount)
{
    std::size_t i = 0;
    while (i < nCount && m_nGraphicDone < m_nGraphicTotal) {
        const unsigned char b = pBytes[i++];
        if (!m_bCompressed) {
            PutGraphicByte(b);
        } else if (m_nRunByte >= 0) {
            // A run: the byte repeated as often as its count says, never beyond the graphic's end.
            const long long nRun = std::min<long long>(b, m_nGraphicTotal - m_nGraphicDone);
            if (nRun < b)
                m_problems.Add(m_nLine, "a run of the compressed graphic goes beyond its rows; cut");
            if (b == 0) m_problems.Add(m_nLine, "a run of the compressed graphic has length 0");
            for (long long k = 0; k < nRun; ++k) PutGraphicByte(static_cast<unsigned char>(m_nRunByte));
            m_nRunByte = -1;
        } else if (b == 0x00 || b == 0xFF) {
            // Nothing is stored until the count arrives: FF 05 3C yields five FF bytes and one 3C.
            // The other byte values stand for themselves.
            m_nRunByte = b;
        } else {
            PutGraphicByte(b);
        }
    }
    if (m_nGraphicDone >= m_nGraphicTotal) EndGraphic();
    return i;
}

void CLabelInterpreter::EndGraphic()
{
    m_state = State::kText;
    Keep(std::move(m_graphic));
    m_graphic = PreviewItem();
}

// Takes the item whole or not at all. m_nItemBytes must equal the sizes of the items held, so
// whoever clears m_items must also reset it.
void CLabelInterpreter::Keep(PreviewItem&& item)
{
    const std::size_t nBytes = item.strCommand.size() + item.rows.size();
    if (m_nItemBytes + nBytes > kMaxLabelBytes) {
        m_problems.Add(item.nLine, "the label holds more than %zu bytes of commands; command dropped",
                       kMaxLabelBytes);
        return;
    }
    m_nItemBytes += nBytes;
    m_items.push_back(std::move(item));
}

void CLabelInterpreter::Finish()
{
    if (m_state == State::kGraphicHeader) {
        m_problems.Add(m_nLine, "the input ends inside a graphic's header");
        m_state = State::kText;
    } else if (m_state == State::kGraphicRows) {
        const long long nRows = m_nGraphicBytesPerRow > 0 ? m_nGraphicDone / m_nGraphicBytesPerRow : 0;
        m_problems.Add(m_nLine, "the input ends inside a graphic: %lld of %d rows", nRows, m_nGraphicRows);
        // The rows were zeroed at the start, so the part that never came stays white.
        EndGraphic();
    } else if (m_state == State::kSkipLine) {
        m_state = State::kText;
    } else if (!m_line.empty()) {
        ++m_nLine;
        std::string line;
        line.swap(m_line);
        if (line.back() == '\r') line.pop_back();
        TakeLine(line);
    }
}

PreviewLabel CLabelInterpreter::Render(int nNumber)
{
    PreviewLabel label;
    label.nNumber = nNumber;
    label.nDpi = m_model.nDpi;
    const CLabelRenderer renderer(m_model, m_settings);
    // The size is known from the settings alone, before anything is allocated.
    if (!m_bSizeRefused && m_sizeCheck)
        m_bSizeRefused = !m_sizeCheck(renderer.GetWidth(), renderer.GetLength());
    if (m_bSizeRefused) return label;
    // The reading problems are copied first, so those found while drawing follow them. m_problems
    // itself is kept, which lets a pending label be rendered repeatedly.
    label.problems = m_problems;
    renderer.Render(m_items, label);
    return label;
}

PreviewLabel CLabelInterpreter::RenderPending()
{
    return Render(0);
}

void CLabelInterpreter::Print()
{
    // The count goes up even when the label is refused. Items and problems are cleared before the
    // handler runs, so it already sees an interpreter with nothing pending.
    PreviewLabel label = Render(++m_nPrinted);
    m_items.clear();
    m_nItemBytes = 0;
    m_problems.Clear();
    if (m_onPrinted && !m_bSizeRefused) m_onPrinted(label);
}
