// Parsing with the repair pass, the whole-tree lookups and the text form of values.
#include "CZPNJson.h"

#include <rapidjson/error/error.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "JsonTree.h"

// The type numbers are the library's own.
static_assert(static_cast<int>(rapidjson::kNullType) == kJsonNull &&
              static_cast<int>(rapidjson::kFalseType) == kJsonFalse &&
              static_cast<int>(rapidjson::kTrueType) == kJsonTrue &&
              static_cast<int>(rapidjson::kObjectType) == kJsonObject &&
              static_cast<int>(rapidjson::kArrayType) == kJsonArray &&
              static_cast<int>(rapidjson::kStringType) == kJsonString &&
              static_cast<int>(rapidjson::kNumberType) == kJsonNumber);

namespace {

bool IsEscapeLetter(char c)
{
    return c == 'n' || c == 'r' || c == 't' || c == 'f' || c == 'b';
}

// The escape letter of a raw control character that clients commonly leave unescaped in strings.
char EscapeLetterOf(char c)
{
    switch (c) {
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        case '\f':
            return 'f';
        case '\b':
            return 'b';
        default:
            return 0;
    }
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at text (which starts with the backslash), or -1 when the four
// characters after "\u" are not all hexadecimal digits. Reads no further than the first NUL.
int UnicodeEscapeAt(const char* text)
{
    if (text[0] != '\\' || text[1] != 'u') return -1;
    int unit = 0;
    for (int k = 2; k < 6; ++k) {
        const int digit = HexDigitValue(text[k]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool IsHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Copies a "\uXXXX" escape (and the low half of a surrogate pair after it) for the parser to decode; a
// surrogate without its other half becomes U+FFFD, which the code page conversion later turns into the
// code page's default character. Returns the characters of text used.
std::size_t CopyUnicodeEscape(const char* text, int unit, char* out, std::size_t& n)
{
    std::size_t length = 6;
    if (IsHighSurrogate(unit) && IsLowSurrogate(UnicodeEscapeAt(text + 6))) {
        length = 12;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        std::memcpy(out + n, "\\uFFFD", 6);
        n += 6;
        return 6;
    }
    std::memcpy(out + n, text, length);
    n += length;
    return length;
}

// The bytes that end a run of plain copying, outside strings and inside them.
struct SpecialBytes
{
    bool outside[256] = {};
    bool inside[256] = {};
    constexpr SpecialBytes()
    {
        for (const char c : {'"', '{', '[', '}', ']'}) outside[static_cast<unsigned char>(c)] = true;
        for (const char c : {'"', '\\', '\n', '\r', '\t', '\f', '\b'})
            inside[static_cast<unsigned char>(c)] = true;
    }
};
constexpr SpecialBytes kSpecial;

// The end of the run from i on that holds none of the special bytes.
std::size_t RunEnd(const char* text, std::size_t i, std::size_t length, const bool (&special)[256])
{
    while (i < length && !special[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

// Copies text into out (room for 2 * length + 1) so that hand-written bodies parse: raw line breaks,
// tabs and the like inside strings become escapes, and a backslash that does not start one of the
// escapes n, r, t, f, b, quote, backslash or u with four hexadecimal digits is doubled, so a Windows path
// such as C:\data survives as written. Inside or outside a string is decided by counting quotes that no
// backslash escapes. Also counts the nesting of objects and arrays and gives up (false) beyond
// CZPNJson::kMaxNesting. Runs of bytes that need nothing are copied whole.
bool RepairText(const char* text, std::size_t length, char* out, std::size_t& used)
{
    std::size_t n = 0;
    bool inString = false;
    int depth = 0;
    std::size_t i = 0;
    while (i < length) {
        const std::size_t runEnd = RunEnd(text, i, length, inString ? kSpecial.inside : kSpecial.outside);
        std::memcpy(out + n, text + i, runEnd - i);
        n += runEnd - i;
        i = runEnd;
        if (i == length) break;
        const char c = text[i];
        if (!inString) {
            out[n++] = c;
            ++i;
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                if (++depth > CZPNJson::kMaxNesting) {
                    used = n;
                    return false;
                }
            } else if (depth > 0) {
                --depth;
            }
            continue;
        }
        if (c == '"') {
            out[n++] = c;
            inString = false;
            ++i;
        } else if (c == '\\') {
            // text[i + 1] is at worst the terminating NUL.
            const char next = text[i + 1];
            if (const int unit = UnicodeEscapeAt(text + i); unit >= 0) {
                i += CopyUnicodeEscape(text + i, unit, out, n);
                continue;
            }
            out[n++] = '\\';
            if (IsEscapeLetter(next)) {
                ++i;  // the letter is copied as an ordinary character next
            } else if (next == '"' || next == '\\') {
                out[n++] = next;
                i += 2;
            } else {
                out[n++] = '\\';
                ++i;
            }
        } else if (text[i - 1] != '\\') {
            out[n++] = '\\';
            out[n++] = EscapeLetterOf(c);
            ++i;
        } else {
            out[n++] = c;
            ++i;
        }
    }
    used = n;
    return true;
}

bool NameIs(const JsonValue& name, const char* text, std::size_t length)
{
    return name.GetStringLength() == length && std::memcmp(name.GetString(), text, length) == 0;
}

// Depth first: each member's own name before the objects nested in its value, and those before the
// member's later siblings.
// walked counts the names compared.
const JsonValue* SearchObject(const JsonValue& object, const char* name, std::size_t length,
                              std::size_t& walked)
{
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        ++walked;
        if (NameIs(it->name, name, length)) return &it->value;
        if (it->value.IsObject()) {
            if (const JsonValue* found = SearchObject(it->value, name, length, walked)) return found;
        }
    }
    return nullptr;
}

const JsonValue* SearchTree(const JsonValue& root, const char* name, std::size_t length, std::size_t& walked)
{
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        ++walked;
        if (NameIs(it->name, name, length)) return &it->value;
    }
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        if (!it->value.IsObject()) continue;
        if (const JsonValue* found = SearchObject(it->value, name, length, walked)) return found;
    }
    return nullptr;
}

std::string_view NameOf(const JsonValue& name)
{
    return std::string_view(name.GetString(), name.GetStringLength());
}

// Visits names in the same order as SearchObject, so the first name kept is the one a search finds.
void IndexObject(const JsonValue& object, std::unordered_map<std::string_view, const JsonValue*>& index)
{
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        index.emplace(NameOf(it->name), &it->value);
        if (it->value.IsObject()) IndexObject(it->value, index);
    }
}

void BuildIndex(JsonTree& tree)
{
    const JsonValue& root = tree.document;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
        tree.nameIndex.emplace(NameOf(it->name), &it->value);
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        if (it->value.IsObject()) IndexObject(it->value, tree.nameIndex);
    }
    tree.bIndexed = true;
}

// Lookups walk the tree until the walks have compared about as many names as indexing a tree costs
// (an entry in the index is dearer than a comparison); then one walk indexes every name. A job of a
// few dozen calls is never indexed, one of thousands after a lookup or two.
constexpr std::size_t kNamesWalkedBeforeIndex = 2048;

const JsonValue* FindMember(JsonTree& tree, const char* name)
{
    if (name == nullptr || !tree.document.IsObject()) return nullptr;
    const std::size_t length = std::strlen(name);
    if (!tree.bIndexed && tree.nNamesWalked >= kNamesWalkedBeforeIndex) BuildIndex(tree);
    if (!tree.bIndexed) return SearchTree(tree.document, name, length, tree.nNamesWalked);
    const auto found = tree.nameIndex.find(std::string_view(name, length));
    return found == tree.nameIndex.end() ? nullptr : found->second;
}

void AppendNumberText(const JsonValue& value, XStringA& out)
{
    // Integers are written straight in decimal, as "%u" and "%d" would write them.
    char digits[16];
    if (value.IsUint()) {
        const auto result = std::to_chars(digits, digits + sizeof(digits), value.GetUint());
        out.Append(digits, static_cast<int>(result.ptr - digits));
    } else if (value.IsInt()) {
        const auto result = std::to_chars(digits, digits + sizeof(digits), value.GetInt());
        out.Append(digits, static_cast<int>(result.ptr - digits));
    } else if (value.IsDouble()) {
        // The formatter caps one conversion at 255 characters, which bounds "%f" of huge magnitudes.
        out.AppendFormat("%f", value.GetDouble());
    }
}

XStringA ObjectText(const JsonValue& value)
{
    using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, CJsonWipingAllocator>;
    Buffer buffer;
    rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, CJsonWipingAllocator> writer(buffer);
    value.Accept(writer);
    return XStringA(buffer.GetString());
}

// Appends the text form of the value; an array element whose text is empty adds nothing, not even "|".
void AppendTextOf(const JsonValue& value, XStringA& out)
{
    switch (value.GetType()) {
        case rapidjson::kNullType:
            out.Append("null");
            return;
        case rapidjson::kFalseType:
            out.Append("false");
            return;
        case rapidjson::kTrueType:
            out.Append("true");
            return;
        case rapidjson::kStringType:
            out.Append(value.GetString());
            return;
        case rapidjson::kNumberType:
            AppendNumberText(value, out);
            return;
        case rapidjson::kObjectType:
            out.Append(ObjectText(value));
            return;
        case rapidjson::kArrayType:
            break;
    }
    for (auto it = value.Begin(); it != value.End(); ++it) {
        const int before = out.GetLength();
        AppendTextOf(*it, out);
        if (out.GetLength() != before) out.AppendChar('|');
    }
}

// About the length of an array's text form, so that it is built in one allocation: each element's
// characters or digits and its "|".
int EstimateArrayText(const JsonValue& array)
{
    std::size_t estimate = 0;
    for (auto it = array.Begin(); it != array.End(); ++it)
        estimate += (it->IsString() ? it->GetStringLength() : 12) + 1;
    return estimate > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(estimate);
}

XStringA TextOf(const JsonValue& value)
{
    XStringA text;
    if (value.IsArray()) text.Empty(EstimateArrayText(value));
    AppendTextOf(value, text);
    return text;
}

// A floating number's text may not read back to exactly the same value, so a tree holding one is not
// the same tree after a trip through its text.
bool HoldsFloatingNumber(const JsonValue& value)
{
    if (value.IsDouble()) return true;
    if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            if (HoldsFloatingNumber(it->value)) return true;
        }
    } else if (value.IsArray()) {
        for (auto it = value.Begin(); it != value.End(); ++it) {
            if (HoldsFloatingNumber(*it)) return true;
        }
    }
    return false;
}

using JsonReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, CJsonWipingAllocator>;
constexpr std::size_t kReaderStackSize = 256;

// Parses text (NUL-terminated, padded as CZPNJson::Parse pads it) into the document in place: each string
// is decoded where it stands and the tree points to it there, so a long string is never copied (a 4 MB
// job's text was copied twice more, onto the reader's stack and into the tree). False when it is not
// JSON.
bool ParseText(JsonDocument& document, char* text)
{
    CJsonWipingAllocator stackAllocator;
    JsonReader reader(&stackAllocator, kReaderStackSize);
    rapidjson::InsituStringStream stream(text);
    const auto parse = [&](JsonDocument& handler) {
        return !reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError();
    };
    document.Populate(parse);
    return !reader.HasParseError();
}

// A number as the shortest decimal text that reads back as it: 7, -12, 1.5, 1e+21.
XStringA ShortNumberText(const JsonValue& value)
{
    char digits[32];
    std::to_chars_result result{};
    if (value.IsUint64()) {
        result = std::to_chars(digits, digits + sizeof(digits), value.GetUint64());
    } else if (value.IsInt64()) {
        result = std::to_chars(digits, digits + sizeof(digits), value.GetInt64());
    } else {
        result = std::to_chars(digits, digits + sizeof(digits), value.GetDouble());
    }
    XStringA text;
    text.Append(digits, static_cast<int>(result.ptr - digits));
    return text;
}

// The value read flat: an object's members each with its type and text.
JsonRecord RecordOf(const JsonValue& value)
{
    JsonRecord record;
    record.nType = static_cast<int>(value.GetType());
    if (!value.IsObject()) return record;
    record.fields.reserve(value.MemberCount());
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        JsonField field;
        field.strName = XStringA(it->name.GetString());
        field.nType = static_cast<int>(it->value.GetType());
        field.strText = it->value.IsNumber() ? ShortNumberText(it->value) : TextOf(it->value);
        record.fields.push_back(std::move(field));
    }
    return record;
}

const JsonValue* RootMember(const JsonTree& tree, const char* name)
{
    const JsonValue& root = tree.document;
    if (name == nullptr || !root.IsObject()) return nullptr;
    const auto it = root.FindMember(name);
    return it == root.MemberEnd() ? nullptr : &it->value;
}

}  // namespace

CZPNJson::CZPNJson() : m_pTree(std::make_unique<JsonTree>())
{}

CZPNJson::~CZPNJson() = default;

bool CZPNJson::Parse(const char* text)
{
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    // 16 bytes more than the repair can write: the parser's vector reads may run that far past the end.
    std::unique_ptr<char[]> buffer(new char[2 * length + 1 + 16]);
    std::size_t used = 0;
    const bool repairedWhole = RepairText(text, length, buffer.get(), used);
    buffer[used] = 0;
    char* const repaired = buffer.get();
    // What the repair and the parse wrote is wiped when the last tree that reads it goes.
    auto parsed = std::make_shared<JsonParsedText>(std::move(buffer), used + 1);

    // Parsed into a tree of its own, so that a failure leaves the previous root in place.
    auto tree = std::make_unique<JsonTree>(JsonTree::ChunkFor(used));
    tree->text = std::move(parsed);
    const bool ok = repairedWhole && ParseText(tree->document, repaired);
    if (ok) m_pTree = std::move(tree);
    return ok;
}

int CZPNJson::GetRootType() const
{
    return static_cast<int>(m_pTree->document.GetType());
}

bool CZPNJson::HasMember(const char* name) const
{
    return FindMember(*m_pTree, name) != nullptr;
}

bool CZPNJson::FindValue(const char* name, CZPNJsonValue* out) const
{
    const JsonValue* found = FindMember(*m_pTree, name);
    if (found == nullptr) return false;
    if (out != nullptr) {
        auto copy = std::make_unique<JsonTree>();
        // The copy's strings point into the same text.
        copy->text = m_pTree->text;
        copy->document.CopyFrom(*found, copy->document.GetAllocator());
        out->m_pTree = std::move(copy);
    }
    return true;
}

bool CZPNJson::GetInt(const char* name, int& out) const
{
    const JsonValue* found = FindMember(*m_pTree, name);
    if (found == nullptr || !found->IsInt()) return false;
    out = found->GetInt();
    return true;
}

XStringA CZPNJson::GetString(const char* name) const
{
    const JsonValue* found = FindMember(*m_pTree, name);
    return found == nullptr ? XStringA() : TextOf(*found);
}

bool CZPNJson::ReadFirstMember(const char* name, XStringA& memberName, XStringA& memberText) const
{
    const JsonValue* found = FindMember(*m_pTree, name);
    if (found == nullptr || !found->IsObject() || HoldsFloatingNumber(*found)) return false;
    if (found->MemberCount() == 0) {
        memberName = XStringA();
        memberText = XStringA();
        return true;
    }
    const auto first = found->MemberBegin();
    // A name holding a NUL is cut there as a text, and the cut name then finds nothing in the text
    // way's lookup: such an entry is left to the text way, so both ways agree.
    if (std::strlen(first->name.GetString()) != first->name.GetStringLength()) return false;
    memberName = XStringA(first->name.GetString());
    memberText = TextOf(first->value);
    return true;
}

int CZPNJson::GetType(const char* name) const
{
    const JsonValue* found = FindMember(*m_pTree, name);
    return found == nullptr ? -1 : static_cast<int>(found->GetType());
}

XStringAList CZPNJson::GetKeys(const char* name) const
{
    XStringAList keys;
    const JsonValue* object =
        (name == nullptr || *name == 0) ? &m_pTree->document : FindMember(*m_pTree, name);
    if (object == nullptr || !object->IsObject()) return keys;
    for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it)
        keys.Add(XStringA(it->name.GetString()));
    return keys;
}

XStringA CZPNJson::ToString(const CZPNJsonValue& value)
{
    if (value.m_pTree == nullptr) return XStringA("null");
    return TextOf(value.m_pTree->document);
}

int CZPNJson::GetRootMemberType(const char* name) const
{
    const JsonValue* value = RootMember(*m_pTree, name);
    return value == nullptr ? -1 : static_cast<int>(value->GetType());
}

bool CZPNJson::ReadRootRecord(const char* name, JsonRecord& record) const
{
    const JsonValue* value =
        (name == nullptr || *name == 0) ? &m_pTree->document : RootMember(*m_pTree, name);
    if (value == nullptr) return false;
    record = RecordOf(*value);
    return true;
}

bool CZPNJson::ReadRootRecords(const char* name, std::size_t nMax, std::vector<JsonRecord>& records,
                               std::size_t& nTotal) const
{
    records.clear();
    nTotal = 0;
    const JsonValue* value = RootMember(*m_pTree, name);
    if (value == nullptr || !value->IsArray()) return false;
    nTotal = value->Size();
    if (nTotal > nMax) return true;
    records.reserve(nTotal);
    for (auto it = value->Begin(); it != value->End(); ++it) records.push_back(RecordOf(*it));
    return true;
}
