// One JSON value read flat out of a document: its type and, for an object, each member's name, type and
// text (a string as it stands, a number in its shortest decimal form, "true", "false", "null", a nested
// object or array as its compact JSON). What a job's rows are kept as once their document is gone. A
// plain value; one thread at a time.
#pragma once

#include <vector>

#include "CZPNJsonValue.h"
#include "XStringA.h"

struct JsonField
{
    XStringA strName;
    int nType = kJsonNull;
    XStringA strText;
};

struct JsonRecord
{
    int nType = kJsonNull;
    std::vector<JsonField> fields;  // the members of an object, in document order; empty otherwise

    // The first member of that name, or null.
    const JsonField* Find(const XStringA& name) const
    {
        for (const JsonField& field : fields)
            if (field.strName == name) return &field;
        return nullptr;
    }
};
