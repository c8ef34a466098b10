// Reads the bytes a label printer gets (command lines and bitmap graphics, in any pieces) and turns them
// into labels: setting commands change the geometry, drawing commands are kept until a print command,
// which draws the label and hands it to the caller. A clear-buffer command drops the label being built.
//
// Input is bounded: a line longer than kMaxLineBytes is skipped, a label keeps at most kMaxLabelBytes of
// commands, and a graphic keeps only the rows and bytes that can land on the widest label the model
// takes. A malformed or truncated command is drawn as far as it goes and reported in the label's
// problems. A size check, when set, is asked before each label's picture is made, so that a label too
// large for its caller is never allocated. One thread at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "CProblemList.h"
#include "LabelSettings.h"
#include "PreviewItem.h"
#include "PreviewLabel.h"
#include "PreviewModel.h"

class CLabelInterpreter
{
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    static constexpr std::size_t kMaxLabelBytes = 64 * 1024 * 1024;

    // Called at each print command with the label drawn; the handler may take its picture.
    using PrintedHandler = std::function<void(PreviewLabel& label)>;
    // Asked with a label's size in dots before its picture is made: false leaves that label and every
    // later one undrawn (print commands still count them, the handler is not called).
    using SizeCheck = std::function<bool(int nWidth, int nHeight)>;

    CLabelInterpreter(const PreviewModel& model, PrintedHandler onPrinted);
    void SetSizeCheck(SizeCheck check) { m_sizeCheck = std::move(check); }

    void Feed(const unsigned char* pBytes, std::size_t nCount);
    // The end of the input: a line without its line end is taken as it is, a graphic cut short is
    // reported and keeps the rows it had.
    void Finish();
    // The label being built, drawn as a print command would draw it now; an empty picture when the size
    // check refuses it.
    PreviewLabel RenderPending();
    bool HasPending() const { return !m_items.empty(); }
    int GetPrintedCount() const { return m_nPrinted; }

private:
    enum class State { kText, kSkipLine, kGraphicHeader, kGraphicRows };

    void FeedText(unsigned char c);
    std::size_t FeedGraphic(const unsigned char* pBytes, std::size_t nCount);
    void TakeLine(std::string_view line);
    void TakeSetting(std::string_view line);
    void StartGraphic();
    void PutGraphicByte(unsigned char b);
    void EndGraphic();
    void Keep(PreviewItem&& item);
    void Print();
    // Draws the label unless the size check refused it or an earlier one (then the picture is empty).
    PreviewLabel Render(int nNumber);

    PreviewModel m_model;
    PrintedHandler m_onPrinted;
    SizeCheck m_sizeCheck;
    bool m_bSizeRefused = false;
    LabelSettings m_settings;

    State m_state = State::kText;
    std::string m_line;
    int m_nLine = 0;

    // The graphic being read: its header, its size, and the run-length decoder's state.
    bool m_bCompressed = false;
    unsigned char m_header[8] = {};
    int m_nHeaderBytes = 0;
    int m_nGraphicBytesPerRow = 0;
    int m_nGraphicRows = 0;
    long long m_nGraphicTotal = 0;
    long long m_nGraphicDone = 0;
    int m_nRunByte = -1;  // a 0x00 or 0xFF byte waiting for its count
    PreviewItem m_graphic;

    std::vector<PreviewItem> m_items;
    std::size_t m_nItemBytes = 0;
    CProblemList m_problems;
    int m_nPrinted = 0;
};
