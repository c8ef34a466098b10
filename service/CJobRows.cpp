// Reading a job's rows, counters and copies, and filling its calls from one row.
#include "CJobRows.h"

#include <charconv>
#include <cstring>

#include "CZPNJson.h"

namespace {

// What a placeholder may not take, in words: "null", "an object", ...
const char* KindOf(int type)
{
    switch (type) {
        case kJsonNull:
            return "null";
        case kJsonObject:
            return "an object";
        case kJsonArray:
            return "an array";
        case kJsonString:
            return "a text";
        case kJsonNumber:
            return "a number";
        // Every type without a case of its own reads as a boolean here, so a new JSON type needs
        // its own case or its messages will mislead.
        default:
            return "true or false";
    }
}

// A decimal integer (an optional "-" and at most 18 digits) within lo .. hi.
bool ReadInteger(const XStringA& text, long long lo, long long hi, long long& out)
{
    const char* p = text.GetBuffer();
    const char* end = p + text.GetLength();
    // Nineteen characters hold a sign and 18 digits. A number of 19 digits gets past this line
    // too, but from_chars refuses it on overflow or the range check does, as no caller allows more
    // than 12 digits.
    if (text.GetLength() == 0 || text.GetLength() > 19) return false;
    long long value = 0;
    const auto result = std::from_chars(p, end, value);
    // Comparing the end pointer refuses text that only begins as an integer: "2.5" stops at the
    // point and "1e3" at the "e". On failure out keeps its old value.
    if (result.ec != std::errc() || result.ptr != end || value < lo || value > hi) return false;
    out = value;
    return true;
}

XStringA DecimalText(long long value)
{
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room. to_chars writes no closing zero, hence the length taken from result.ptr.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    XStringA text;
    text.Append(digits, static_cast<int>(result.ptr - digits));
    return text;
}

// Counters stay well inside 64 bits: start and step are limited, and so is the row.
constexpr long long kMaxCounterPart = 999999999999LL;

}  // namespace

// Stops at the first problem, so the message kept is the one that explains the failure. Counters
// and the memory size are added to and not reset, so an object is meant to be read into once.
void CJobRows::Read(const CZPNJson& document, bool hasData)
{
    const int type = document.GetRootMemberType("rows");
    // Set before anything is checked: a job with unusable rows still counts as having rows, and
    // GetProblem then tells why they cannot run.
    m_bSet = type >= 0;
    if (!m_bSet) return;
    if (hasData) {
        m_strProblem = "rows fill the calls of \"functions\"; a job of the \"data\" form takes none";
        return;
    }
    std::size_t nTotal = 0;
    if (!document.ReadRootRecords("rows", kMaxRows, m_arrRows, nTotal)) {
        m_strProblem.Format("\"rows\" is %s, not an array of objects", KindOf(type));
        return;
    }
    // Too many rows fail the job as a whole; with 10001 rows the first 10000 are dropped as well,
    // so no part of the run can be taken for all of it.
    if (nTotal > static_cast<std::size_t>(kMaxRows)) {
        m_arrRows.clear();
        m_strProblem.Format("the job has %s rows; a job takes at most %d",
                            DecimalText(static_cast<long long>(nTotal)).GetBuffer(), kMaxRows);
        return;
    }
    for (const JsonRecord& row : m_arrRows) {
        // An estimate: a flat 64 for each row and each field on top of the text lengths. A row
        // with the single field "name" holding "Bob" counts 64 + 64 + 4 + 3 = 135.
        m_nMemorySize += 64;
        for (const JsonField& field : row.fields)
            m_nMemorySize += 64 + field.strName.GetLength() + field.strText.GetLength();
    }
    ReadCounters(document);
    // Skipped after a counter problem, because ReadCopies would overwrite that message with its
    // own.
    if (m_strProblem.IsEmpty()) ReadCopies(document);
}

void CJobRows::ReadCounters(const CZPNJson& document)
{
    const int type = document.GetRootMemberType("counters");
    if (type < 0) return;
    JsonRecord counters;
    if (type != kJsonObject || !document.ReadRootRecord("counters", counters)) {
        m_strProblem.Format("\"counters\" is %s, not an object of counters", KindOf(type));
        return;
    }
    for (const JsonField& field : counters.fields) {
        Counter counter;
        // Counters read before a bad one stay in the list; the problem ReadCounter has set is what
        // marks the job as failed.
        if (!ReadCounter(field, counter)) return;
        m_arrCounters.push_back(counter);
    }
}

// {"start":1,"step":1,"width":6}: every member optional, no other member taken.
bool CJobRows::ReadCounter(const JsonField& field, Counter& counter)
{
    counter.strName = field.strName;
    JsonRecord spec;
    CZPNJson document;
    // The field carries the nested object as JSON text, so it is parsed as a document of its own,
    // and the empty name asks for that document's root. Members left out keep the defaults of
    // Counter: "{}" counts 1, 2, 3 without padding.
    if (field.nType != kJsonObject || !document.Parse(field.strText.GetBuffer()) ||
        !document.ReadRootRecord("", spec)) {
        m_strProblem.Format("counter \"%@\" is %s, not an object with start, step and width", field.strName,
                            KindOf(field.nType));
        return false;
    }
    for (const JsonField& member : spec.fields) {
        long long value = 0;
        const bool bWidth = member.strName == "width";
        const bool bKnown = bWidth || member.strName == "start" || member.strName == "step";
        // The value must be a JSON number: "start":"1" is refused although its text reads as an
        // integer.
        const bool bRead = member.nType == kJsonNumber &&
                           (bWidth ? ReadInteger(member.strText, 0, kMaxWidth, value)
                                   : ReadInteger(member.strText, -kMaxCounterPart, kMaxCounterPart, value));
        if (!bKnown || !bRead) {
            if (!bKnown)
                m_strProblem.Format("counter \"%@\" has \"%@\"; a counter takes start, step and width",
                                    field.strName, member.strName);
            else
                m_strProblem.Format("counter \"%@\": %@ is not an integer%s", field.strName, member.strName,
                                    bWidth ? " from 0 to 20" : " of at most 12 digits");
            return false;
        }
        if (bWidth)
            counter.nWidth = static_cast<int>(value);
        else if (member.strName == "start")
            counter.nStart = value;
        else
            counter.nStep = value;
    }
    return true;
}

void CJobRows::ReadCopies(const CZPNJson& document)
{
    JsonRecord root;
    const int type = document.GetRootMemberType("copies");
    if (type < 0 || !document.ReadRootRecord("", root)) return;
    const JsonField* copies = root.Find("copies");
    long long value = 0;
    // A text is taken as a field name even when it looks like a count: "copies":"3" makes each row
    // give its copies in a field named "3". An empty text falls through to the problem below.
    if (type == kJsonString && !copies->strText.IsEmpty()) {
        m_strCopiesField = copies->strText;
    } else if (type == kJsonNumber && ReadInteger(copies->strText, 1, kMaxCopies, value)) {
        m_nCopies = static_cast<int>(value);
    } else {
        m_strProblem.Format("\"copies\" is neither a count from 1 to %d nor the name of a field", kMaxCopies);
    }
}

bool CJobRows::CheckRow(int row, XStringA& why) const
{
    // FillText and ValueOf index the rows unchecked and rely on this test having passed in Fill.
    // Rows are numbered from 0, in the messages too.
    if (row < 0 || row >= GetRowCount()) {
        why.Format("the job has no row %d", row);
        return false;
    }
    const int type = m_arrRows[static_cast<std::size_t>(row)].nType;
    if (type == kJsonObject) return true;
    why.Format("row %d is %s, not an object", row, KindOf(type));
    return false;
}

bool CJobRows::GetCopies(int row, int& copies, XStringA& why) const
{
    if (!CheckRow(row, why)) return false;
    if (m_strCopiesField.IsEmpty()) {
        copies = m_nCopies;
        return true;
    }
    const JsonField* field = m_arrRows[static_cast<std::size_t>(row)].Find(m_strCopiesField);
    long long value = 0;
    // Unlike the job's own "copies", a row's value may be a number or its text: 3 and "3" both
    // give three copies, while 0, 2.5 and null are refused.
    if (field != nullptr && (field->nType == kJsonNumber || field->nType == kJsonString) &&
        ReadInteger(field->strText, 1, kMaxCopies, value)) {
        copies = static_cast<int>(value);
        return true;
    }
    if (field == nullptr)
        why.Format("row %d has no field \"%@\", which gives its copies", row, m_strCopiesField);
    else
        why.Format("row %d: copies field \"%@\" is not a count from 1 to %d", row, m_strCopiesField,
                   kMaxCopies);
    return false;
}

bool CJobRows::HasPlaceholder(const ApiFunctionInfo& call)
{
    // Only the opening braces are looked for, so a text without "}}" counts as well; FillText then
    // passes it through unchanged.
    for (int i = 0; i < call.listParam.GetCount(); ++i) {
        // The UTF-8 twin holds the same "{{" where the converted text does.
        if (call.listParam.GetAt(i).Find("{{") >= 0) return true;
    }
    return false;
}

bool CJobRows::Fill(const ApiFunctionInfo& call, int row, int copies, ApiFunctionInfo& filled,
                    XStringA& why) const
{
    if (!CheckRow(row, why)) return false;
    const int count = call.GetParamCount();
    // Texts that are not ASCII are filled as the job wrote them and converted once filled.
    const bool bUtf8 = count > 0 && call.listParamUtf8.GetCount() == count;
    XStringAList arguments;
    for (int i = 0; i < count; ++i) {
        XStringA text;
        if (!FillText(bUtf8 ? call.listParamUtf8.GetAt(i) : call.listParam.GetAt(i), row, text, why))
            return false;
        // One slot is added on every pass, even for an empty text, so slot i is the one just added
        // and later arguments keep their positions.
        arguments.Add(XStringA());
        arguments.ElementAt(i) = std::move(text);
    }
    // The result is written only once every argument has been filled; a failure above leaves
    // filled as it was.
    filled.strEntry = call.strEntry;
    filled.SetArguments(call.strName, arguments);
    filled.nCopies = copies;
    return true;
}

// Each {{name}} (spaces around the name allowed) is replaced once; a value that holds "{{" is not filled
// again, and a "{{" without "}}" stays as it is.
bool CJobRows::FillText(const XStringA& text, int row, XStringA& filled, XStringA& why) const
{
    const char* p = text.GetBuffer();
    int pos = 0;
    filled.Empty();
    for (;;) {
        // Takes "A{{ x }}B" with x = 7 as follows: open is 1 and close is 6, the three characters
        // between them trim to "x", "A" and "7" are appended, and pos becomes 8. The next pass
        // finds no braces, and the tail "B" completes "A7B".
        const int open = text.Find("{{", pos);
        const int close = open < 0 ? -1 : text.Find("}}", open + 2);
        if (close < 0) break;
        XStringA name;
        name.Append(p + open + 2, close - open - 2);
        name.Trim();
        XStringA value;
        if (!ValueOf(name, row, value, why)) return false;
        filled.Append(p + pos, open - pos);
        filled.Append(value);
        pos = close + 2;
    }
    filled.Append(p + pos, text.GetLength() - pos);
    return true;
}

bool CJobRows::ValueOf(const XStringA& name, int row, XStringA& value, XStringA& why) const
{
    const JsonField* field = m_arrRows[static_cast<std::size_t>(row)].Find(name);
    if (field == nullptr) {
        // Counters are asked only when the row lacks the field altogether. A field that is present
        // but null still hides a counter of the same name, and the call fails below.
        if (CounterText(name, row, value)) return true;
        why.Format("row %d has no field \"%@\"", row, name);
        return false;
    }
    if (field->nType == kJsonNull || field->nType == kJsonObject || field->nType == kJsonArray) {
        why.Format("row %d: field \"%@\" is %s; a placeholder takes a text, a number or true or false", row,
                   name, KindOf(field->nType));
        return false;
    }
    // A zero byte shows as a length mismatch, since strlen stops at it: a three-byte value with a
    // zero in the middle measures 1.
    if (field->strText.Find("|") >= 0 ||
        std::strlen(field->strText.GetBuffer()) != static_cast<std::size_t>(field->strText.GetLength())) {
        why.Format("row %d: field \"%@\" holds \"|\" or a zero byte, which no argument can hold", row, name);
        return false;
    }
    value = field->strText;
    return true;
}

bool CJobRows::CounterText(const XStringA& name, int row, XStringA& text) const
{
    for (const Counter& counter : m_arrCounters) {
        if (counter.strName != name) continue;
        // With start and step of at most 12 digits and row below 10000, the result stays under
        // 10^16 in size, so neither this sum nor the negation below can overflow.
        const long long value = counter.nStart + counter.nStep * row;
        const XStringA digits = DecimalText(value < 0 ? -value : value);
        text = value < 0 ? XStringA("-") : XStringA();
        // The width counts digits and not the sign, and a longer number is never cut. Start 1,
        // step 1 and width 6 give "000010" in row 9; start -5 with width 3 gives "-005" in row 0.
        for (int i = digits.GetLength(); i < counter.nWidth; ++i) text.AppendChar('0');
        text.Append(digits);
        return true;
    }
    return false;
}
