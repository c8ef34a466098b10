// Writes the call tables of both API sets as Markdown sections and as JSON, around the reference's words.
#include "ApiReference.h"

#include <climits>

#include "ApiReferenceText.h"
#include "CLabelApiSet.h"
#include "JsonText.h"
#include "OstraVersion.h"

namespace {

// Two public builders walk the call tables of GetNewApiSet and then GetOldApiSet, and helpers
// append each call and its arguments to one string handed down by reference. The Markdown path
// turns kinds, rules and bounds into phrases for a reader; the JSON path keeps the kind letters
// and numbers for programs. HasRange decides for both paths whether an argument's bounds mean
// anything. Nothing is kept between runs, so a change to a table shows in both outputs.
const char* KindWord(char chKind)
{
    switch (chKind) {
        case 'i':
            return "integer";
        case 'f':
            return "integer flag (0 off, other on)";
        case 'b':
            return "true/false";
        case 't':
            return "text";
        default:
            return "any (not read)";
    }
}

const char* RuleWord(LabelRangeRule rule)
{
    switch (rule) {
        case LabelRangeRule::kRefused:
            return "refused";
        case LabelRangeRule::kClamped:
            return "clamped";
        case LabelRangeRule::kReplaced:
            return "replaced";
        case LabelRangeRule::kNoted:
            return "noted";
        // With no default, a compiler that checks switches can point out a rule added later; until
        // it has a case, it reads as "none".
        case LabelRangeRule::kNone:
            break;
    }
    return "none";
}

// Choices take the place of bounds, and nMin above nMax marks bounds that don't apply: 1 and 0
// give no range, while 5 and 5 give a range of one value.
bool HasRange(const LabelApiArgument& argument)
{
    return argument.rule != LabelRangeRule::kNone && argument.pszChoices == nullptr &&
           argument.nMin <= argument.nMax;
}

// INT_MAX stands for an open upper end, so bounds 0 and INT_MAX read "0 to no limit".
XStringA Bound(int nValue)
{
    if (nValue == INT_MAX) return "no limit";
    XStringA text;
    text.Format("%d", nValue);
    return text;
}

// Choices are tested first because HasRange is false for them. For text the bounds count bytes and
// only the upper one is told. An argument with neither choices nor a range leaves its cell empty.
XStringA RangeText(const LabelApiArgument& argument)
{
    XStringA text;
    if (argument.pszChoices != nullptr) {
        XStringA choices(argument.pszChoices);
        choices.Replace(" ", ", ");
        text.Format("one of %@", choices);
    } else if (argument.chKind == 't' && HasRange(argument)) {
        text.Format("at most %d bytes", argument.nMax);
    } else if (HasRange(argument)) {
        text = Bound(argument.nMin) + " to " + Bound(argument.nMax);
    }
    return text;
}

XStringA OutsideText(const LabelApiArgument& argument)
{
    XStringA text;
    switch (argument.rule) {
        case LabelRangeRule::kRefused:
            text = "the call fails (error), naming the argument";
            break;
        case LabelRangeRule::kClamped:
            text = "the nearest bound is used";
            break;
        case LabelRangeRule::kReplaced:
            text.Format("%d is used", argument.nDefault);
            break;
        // The one rule whose words come from the table entry itself.
        case LabelRangeRule::kNoted:
            text = argument.pszOutside;
            break;
        case LabelRangeRule::kNone:
            break;
    }
    return text;
}

XStringA CountText(const LabelApiCall& call)
{
    XStringA text;
    // kAnyCount is a marker, not a count, so it is tested before nMinCount can be printed as a
    // number.
    if (call.nMinCount == LabelApiCall::kAnyCount) {
        text = "any number of arguments, none read";
    } else if (call.nMinCount == call.nMaxCount) {
        text.Format("%d argument%s", call.nMinCount, call.nMinCount == 1 ? "" : "s");
    } else {
        text.Format("%d or %d arguments", call.nMinCount, call.nMaxCount);
    }
    return text;
}

// Table cells hold no "|" of their own.
XStringA Cell(const XStringA& text)
{
    XStringA cell(text);
    cell.Replace("|", "\\|");
    return cell;
}

void AppendCallMarkdown(XStringA& out, const LabelApiCall& call)
{
    out.AppendFormat("### %s\n\n%s", call.pszName, call.pszSummary);
    // An empty command means the call has none; the pointer itself must not be null, as its first
    // character is read.
    if (call.pszCommand[0] != '\0') out.AppendFormat(" Command: `%s`.", call.pszCommand);
    out.AppendFormat(" Takes %@.", CountText(call));
    if (call.bReadsFile)
        out +=
            " Reads a file of this computer: refused with `AllowFileCalls=0`, and outside the folders of "
            "`FileCallFolders` (see Files of this computer).";
    // The blank line ends the paragraph, so the table or the example starts a block of its own.
    out += "\n\n";
    const int nCount = call.GetArgumentCount();
    if (nCount > 0) {
        out += "| # | Argument | Kind | Unit | Range | Outside the range | What it is |\n";
        out += "|---|---|---|---|---|---|---|\n";
        for (int i = 0; i < nCount; ++i) {
            const LabelApiArgument& argument = call.args[i];
            // The number is the argument's position from 0. Name and unit go in without Cell, so
            // the tables must keep "|" out of them.
            out.AppendFormat("| %d | `%s` | %s | %s | %@ | %@ | %@ |\n", i, argument.pszName,
                             KindWord(argument.chKind), argument.pszUnit, Cell(RangeText(argument)),
                             Cell(OutsideText(argument)), Cell(argument.pszAbout));
        }
        // Without this blank line Markdown would take the example for another table row.
        out += "\n";
    }
    out.AppendFormat("Example: `{\"%s\":%s}`", call.pszName, call.pszExample);
    if (call.pszExampleAnswer != nullptr) out.AppendFormat(" answers %s", call.pszExampleAnswer);
    out += "\n\n";
}

void AppendSetMarkdown(XStringA& out, const CLabelApiSet& set)
{
    for (const LabelApiCall& call : set.GetCalls()) AppendCallMarkdown(out, call);
}

// Optional members are left out rather than written as null, so a reader must test for min, max,
// default, choices and outside. An open upper end stays the number INT_MAX here.
void AppendArgumentJson(XStringA& out, const LabelApiArgument& argument)
{
    out.AppendFormat("{\"name\":%@,\"kind\":\"%c\",\"unit\":%@,\"about\":%@,\"rule\":\"%s\"",
                     JsonQuote(argument.pszName), argument.chKind, JsonQuote(argument.pszUnit),
                     JsonQuote(argument.pszAbout), RuleWord(argument.rule));
    if (HasRange(argument)) out.AppendFormat(",\"min\":%d,\"max\":%d", argument.nMin, argument.nMax);
    if (argument.rule == LabelRangeRule::kReplaced) out.AppendFormat(",\"default\":%d", argument.nDefault);
    if (argument.pszChoices != nullptr) {
        XStringA choices = JsonQuote(argument.pszChoices);
        // JsonQuote has already put quotes around the whole list, so replacing each space splits
        // it into strings: "a b" becomes "a","b". This holds only while no choice contains a space
        // and one space separates them.
        choices.Replace(" ", "\",\"");
        out.AppendFormat(",\"choices\":[%@]", choices);
    }
    // Written whatever the rule is, whereas the Markdown uses these words for kNoted alone.
    if (argument.pszOutside != nullptr) out.AppendFormat(",\"outside\":%@", JsonQuote(argument.pszOutside));
    out += "}";
}

void AppendSetJson(XStringA& out, const char* pszName, const CLabelApiSet& set)
{
    out.AppendFormat("{\"name\":\"%s\",\"strictKinds\":%s,\"calls\":[", pszName,
                     set.IsStrict() ? "true" : "false");
    bool bFirstCall = true;
    for (const LabelApiCall& call : set.GetCalls()) {
        if (!bFirstCall) out += ",";
        bFirstCall = false;
        // pszExample goes in unquoted as a JSON value, so a malformed example in a table would
        // break the whole document. A call that takes any number of arguments carries kAnyCount's
        // number as minCount.
        out.AppendFormat(
            "{\"name\":%@,\"minCount\":%d,\"maxCount\":%d,\"summary\":%@,\"command\":%@,\"readsFile\":%s,"
            "\"example\":%s,\"arguments\":[",
            JsonQuote(call.pszName), call.nMinCount, call.nMaxCount, JsonQuote(call.pszSummary),
            JsonQuote(call.pszCommand), call.bReadsFile ? "true" : "false", call.pszExample);
        for (int i = 0; i < call.GetArgumentCount(); ++i) {
            if (i > 0) out += ",";
            AppendArgumentJson(out, call.args[i]);
        }
        out += "]}";
    }
    out += "]}";
}

}  // namespace

// The version is filled in last, after head, tables and tail are joined, so a marker in any of
// them is replaced.
XStringA MakeApiReferenceMarkdown()
{
    XStringA out(kApiReferenceHead);
    out +=
        "## Calls of the second API set (jobs without \"mode\")\n\n"
        "An argument that does not read as its kind fails the call with \"error\" before anything is drawn, "
        "and the failure names the argument.\n\n";
    AppendSetMarkdown(out, GetNewApiSet());
    out +=
        "## Calls of the first API set (jobs with an integer \"mode\")\n\n"
        "An argument that does not read as its kind is read as 0 (integers and flags) or as the empty text, "
        "and the call goes on with that value.\n\n";
    AppendSetMarkdown(out, GetOldApiSet());
    out += kApiReferenceTail;
    // The examples show this build's version.
    out.Replace("@VERSION@", OSTRA_VERSION_TEXT);
    return out;
}

XStringA MakeApiTablesJson()
{
    XStringA out("{\"sets\":[");
    // The new set is named "second" and the old one "first", matching the Markdown headings;
    // readers should pick a set by name, as "second" comes first in the array.
    AppendSetJson(out, "second", GetNewApiSet());
    out += ",";
    AppendSetJson(out, "first", GetOldApiSet());
    out += "]}\n";
    return out;
}
