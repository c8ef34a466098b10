// One printer API call of a print job: its name and its arguments as texts in the system code page (and,
// for texts drawn on this computer, as the job wrote them in UTF-8).
// Built on the session-manager thread, then read by the one controller thread that owns the job.
#pragma once

#include <vector>

#include "XStringA.h"

struct ApiFunctionInfo
{
    // Stores the name and splits the UTF-8 argument text at every "|" after converting it to the system
    // code page; empty pieces are dropped. A text that is not ASCII also keeps its UTF-8 pieces and counts
    // the characters each lost to the code page. An empty text or a lone "|" gives no arguments, while a text
    // of several "|" and nothing else gives one empty argument.
    void Set(const XStringA& name, XStringA argumentText);
    // Stores the name and one block of raw printer data whole: the bytes as the first argument (every
    // byte value and "|" included), their count in decimal as the second.
    void SetRawPayload(const XStringA& name, const XStringA& bytes);
    // Stores the name and the arguments given one by one in UTF-8, each converted as Set converts it; an
    // empty argument stays, and none is split. For a call filled from a row of data.
    void SetArguments(const XStringA& name, const XStringAList& utf8Arguments);
    // As SetRawPayload, for UTF-8 text that is first converted to the system code page.
    void SetTextPayload(const XStringA& name, const XStringA& utf8Text);

    int GetParamCount() const;
    // The getters fail (false, out untouched) for an index outside the arguments.
    // "0", "1", and "true" / "false" in any letter case; any other text fails.
    bool GetParamBool(int index, bool& out) const;
    // An optional "-" and digits only; the empty text reads as -1 and a lone "-" as 0.
    bool GetParamInt(int index, int& out) const;
    bool GetParamString(int index, XStringA& out) const;
    // The argument as the job wrote it, in UTF-8: for texts drawn on this computer, which need no code page.
    bool GetParamUtf8(int index, XStringA& out) const;
    // How many characters of the argument the system code page lacks: they read as "?".
    int GetLostCount(int index) const;

    XStringA
        strEntry;  // the job's name for the entry ("func3"), "data" for the data form; for failure reasons
    XStringA strName;  // empty when the entry could not be read
    XStringAList listParam;
    XStringAList listParamUtf8;  // the arguments in UTF-8 when one is not ASCII, else empty
    std::vector<int> arrLost;    // GetLostCount of each argument; empty when none lost a character
    // The copies of each label a print call makes, besides the ones its own arguments ask for: a row of
    // data asks them of the printer. 1 for every call outside a run of rows.
    int nCopies = 1;

private:
    void KeepUtf8Arguments(const XStringA& argumentText);
    static int CountLost(const XStringA& utf8, const XStringA& converted);
};
