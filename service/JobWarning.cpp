#include "JobWarning.h"

#include <cstdint>

#include "ApiFunctionInfo.h"
#include "JsonText.h"
#include "TextConversion.h"

JobWarning JobWarning::LostCharacters(const ApiFunctionInfo& function, int nLost)
{
    JobWarning warning;
    warning.strCall = function.strEntry;
    warning.strName = function.strName;
    if (nLost == 1)
        warning.strReason.Format("1 character is not in %s and was sent as ?", GetSystemCodePage());
    else
        warning.strReason.Format("%d characters are not in %s and were sent as ?", nLost,
                                 GetSystemCodePage());
    return warning;
}

XStringA JobWarning::ToJson() const
{
    XStringA row;
    if (nRow >= 0) row.Format(",\"row\":%d", nRow);
    return "{\"call\":" + JsonQuote(strCall) + ",\"name\":" + JsonQuote(strName) + row +
           ",\"reason\":" + JsonQuote(strReason) + "}";
}

XStringA JobWarning::ListToJson(const std::vector<JobWarning>& warnings, int nMaxLength)
{
    XStringA json("[");
    for (const JobWarning& warning : warnings) {
        const XStringA entry = warning.ToJson();
        // The separator and the closing bracket count too.
        if (static_cast<std::int64_t>(json.GetLength()) + entry.GetLength() + 2 > nMaxLength) break;
        if (json.GetLength() > 1) json += ",";
        json += entry;
    }
    json += "]";
    return json;
}
