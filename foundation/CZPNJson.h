// The JSON document print requests are read through: a repair pass over the incoming text, member
// lookups by name anywhere in the tree, and a text form of any value in which arrays read as
// "element|element|". One thread at a time; separate documents are independent.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "CZPNJsonValue.h"
#include "JsonRecord.h"
#include "XStringA.h"

struct JsonTree;

class CZPNJson
{
public:
    // Objects and arrays nested deeper than this are refused, so no walk over the tree can exhaust the
    // stack of the thread that reads a request.
    static constexpr int kMaxNesting = 512;

    CZPNJson();
    CZPNJson(const CZPNJson&) = delete;
    CZPNJson& operator=(const CZPNJson&) = delete;
    virtual ~CZPNJson();

    // Repairs raw control characters and stray backslashes inside strings, then parses. On failure (null
    // text, any syntax error, too deep) returns false and keeps the previous root.
    bool Parse(const char* text);
    // The type number of the root (null before the first successful parse).
    int GetRootType() const;

    // Lookups by member name: a member of the root object wins, else the first match of a depth-first
    // walk through nested objects (never into arrays). A root that is not an object finds nothing.
    bool HasMember(const char* name) const;
    // Deep-copies the found value into out when out is not null.
    bool FindValue(const char* name, CZPNJsonValue* out = nullptr) const;
    // True only for a number that is an integer in the signed 32-bit range; out is untouched otherwise.
    bool GetInt(const char* name, int& out) const;
    // ToString of the found value; empty when not found.
    XStringA GetString(const char* name) const;
    // For the object found under name, the name and ToString of its first member (both empty when it has
    // none): what parsing the object's text as a document of its own and looking up its first member would
    // give, without the trip through text. The trip is exact for every tree this class parses (the writer
    // escapes control characters as \u escapes, which the parse decodes back), except for floating numbers:
    // for an object holding one, and when nothing or no object is found, returns false and sets nothing.
    bool ReadFirstMember(const char* name, XStringA& memberName, XStringA& memberText) const;
    // The type number of the found value, or -1.
    int GetType(const char* name) const;
    // Member names in document order of the root (empty or null name) or of the found object.
    XStringAList GetKeys(const char* name) const;

    // The lookups below read only the root object's own member of that name, never a deeper one.
    // The member's type number, or -1 when the root has none.
    int GetRootMemberType(const char* name) const;
    // The root itself (empty or null name) or the member, read flat. False when there is none.
    bool ReadRootRecord(const char* name, JsonRecord& record) const;
    // The elements of the member that is an array, each read flat, unless it holds more than nMax
    // (then none are read); nTotal receives how many it holds. False when the member is not an array.
    bool ReadRootRecords(const char* name, std::size_t nMax, std::vector<JsonRecord>& records,
                         std::size_t& nTotal) const;

    // "null"/"false"/"true"; a string's characters; "%u", "%d" or "%f" of a number (empty for an integer
    // outside both 32-bit ranges); compact JSON of an object; each non-empty element text of an array
    // followed by "|".
    static XStringA ToString(const CZPNJsonValue& value);

private:
    std::unique_ptr<JsonTree> m_pTree;
};
