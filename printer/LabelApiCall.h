// One entry of an API set: a call's name, the number of arguments it takes, each argument with its name,
// kind, unit and range, what the call prints and the command form it emits, and what it does. The sets
// are constant tables, read from any thread; the dispatch, the failure reasons and the API reference
// (docs/api.md) are all read from them.
#pragma once

class CLabelApiContext;

// How a call ended; the dispatch turns it into the result code and its trace.
enum class LabelCallOutcome {
    kDone,           // "success"
    kFailed,         // "error", with the "functions result fail" trace
    kFailedQuietly,  // "error" without a trace: an argument out of its range, a status error shown
};

// The outcome of an operation's bool result.
constexpr LabelCallOutcome Done(bool bResult)
{
    return bResult ? LabelCallOutcome::kDone : LabelCallOutcome::kFailed;
}

// What a value outside an argument's range becomes.
enum class LabelRangeRule : char {
    kNone,      // no range: the value is used as it stands
    kRefused,   // the call fails with "error" and the reason names the argument
    kClamped,   // the nearest bound is used
    kReplaced,  // nDefault is used
    kNoted,     // as pszOutside says
};

// One argument of a call. Kinds: 'i' integer, 'f' integer read as a flag (set when not 0), 'b' flag
// ("0", "1", "true", "false" in any case), 't' text, '-' required but not read. For a text the range
// bounds its length in bytes, or pszChoices lists the texts it may be.
struct LabelApiArgument
{
    const char* pszName = nullptr;
    char chKind = 'i';
    const char* pszUnit = "";  // "dots", "ms", "count", "points" or none
    const char* pszAbout = "";
    LabelRangeRule rule = LabelRangeRule::kNone;
    int nMin = 0;
    int nMax = 0;
    int nDefault = 0;
    const char* pszChoices = nullptr;  // accepted texts separated by spaces
    const char* pszOutside = nullptr;  // what happens outside the range, where the rule alone does not say
    bool bDrawnHere = false;  // a text drawn on this computer: read in UTF-8, never through the code page

    constexpr LabelApiArgument Refused(int nLow, int nHigh) const
    {
        return Ranged(LabelRangeRule::kRefused, nLow, nHigh);
    }
    constexpr LabelApiArgument Clamped(int nLow, int nHigh) const
    {
        return Ranged(LabelRangeRule::kClamped, nLow, nHigh);
    }
    constexpr LabelApiArgument Replaced(int nLow, int nHigh, int nValue) const
    {
        LabelApiArgument copy = Ranged(LabelRangeRule::kReplaced, nLow, nHigh);
        copy.nDefault = nValue;
        return copy;
    }
    // A range whose outside is described in words (two rules, or a bound that depends on the printer).
    constexpr LabelApiArgument Noted(int nLow, int nHigh, const char* pszText) const
    {
        LabelApiArgument copy = Ranged(LabelRangeRule::kNoted, nLow, nHigh);
        copy.pszOutside = pszText;
        return copy;
    }
    // A text that must be one of the listed texts, else the call fails.
    constexpr LabelApiArgument OneOf(const char* pszTexts) const
    {
        LabelApiArgument copy = *this;
        copy.rule = LabelRangeRule::kRefused;
        copy.pszChoices = pszTexts;
        return copy;
    }
    // A text of at most nBytes bytes, else the call fails.
    constexpr LabelApiArgument AtMost(int nBytes) const
    {
        return Ranged(LabelRangeRule::kRefused, 1, nBytes);
    }
    // A text drawn on this computer (a TrueType text, a face name): any Unicode character is kept.
    constexpr LabelApiArgument DrawnHere() const
    {
        LabelApiArgument copy = *this;
        copy.bDrawnHere = true;
        return copy;
    }
    // A value whose outside is described in words with no range to check.
    constexpr LabelApiArgument Outside(const char* pszText) const
    {
        LabelApiArgument copy = *this;
        copy.rule = LabelRangeRule::kNoted;
        copy.pszOutside = pszText;
        copy.nMin = 1;
        copy.nMax = 0;  // an empty range: nothing to check
        return copy;
    }

    // True when the rule is kRefused and the value lies outside the range or the choices.
    bool RefusesInt(int nValue) const;
    bool RefusesText(const char* pszText, int nLength) const;

private:
    constexpr LabelApiArgument Ranged(LabelRangeRule ruleOf, int nLow, int nHigh) const
    {
        LabelApiArgument copy = *this;
        copy.rule = ruleOf;
        copy.nMin = nLow;
        copy.nMax = nHigh;
        return copy;
    }
};

constexpr LabelApiArgument ArgInt(const char* pszName, const char* pszUnit, const char* pszAbout)
{
    return {pszName, 'i', pszUnit, pszAbout};
}
constexpr LabelApiArgument ArgIntFlag(const char* pszName, const char* pszAbout)
{
    return {pszName, 'f', "", pszAbout};
}
constexpr LabelApiArgument ArgFlag(const char* pszName, const char* pszAbout)
{
    return {pszName, 'b', "", pszAbout};
}
constexpr LabelApiArgument ArgText(const char* pszName, const char* pszAbout)
{
    return {pszName, 't', "", pszAbout};
}
constexpr LabelApiArgument ArgUnread(const char* pszName)
{
    return {pszName, '-', "", "required but not read; any text"};
}

struct LabelApiCall
{
    // A count bound that is not checked.
    static constexpr int kAnyCount = -1;
    static constexpr int kMaxArguments = 13;

    const char* pszName;
    // The count must lie within these bounds (kAnyCount: any count); a wrong count names the minimum.
    int nMinCount;
    int nMaxCount;
    LabelCallOutcome (*pfnRun)(CLabelApiContext& call);
    // One sentence on what the call does, and the command form it emits ("" when it emits none).
    const char* pszSummary;
    const char* pszCommand;
    // The arguments in an example that succeeds on a connected printer, as a JSON array text.
    const char* pszExample;
    // The arguments in order, up to the first without a name.
    LabelApiArgument args[kMaxArguments] = {};
    // The call reads a file of this computer named by the job (refused with AllowFileCalls=0).
    bool bReadsFile = false;
    // What the example answers on a printer that sends nothing by itself (the emulator), when that is
    // not "success", and why; null for "success".
    const char* pszExampleAnswer = nullptr;

    int GetArgumentCount() const;
    // The argument at index, or null beyond the named ones.
    const LabelApiArgument* GetArgument(int index) const;
};
