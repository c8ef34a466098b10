/*
 * Cuts a command line into views of its fields and reads numbers from them. Nothing is copied, so
 * the text behind the body must outlive the CommandFields made from it.
 */
#include "CommandText.h"

bool ReadNumber(std::string_view text, int& out)
{
    bool bNegative = false;
    if (!text.empty() && text.front() == '-') {
        bNegative = true;
        text.remove_prefix(1);
    }
    // Refuses a lone "-" as well as empty text. Nine digits reach at most 999999999, which a
    // 32-bit int holds, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    int nValue = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        nValue = nValue * 10 + (c - '0');
    }
    out = bNegative ? -nValue : nValue;
    return true;
}

CommandFields SplitFields(std::string_view body, bool bQuoted)
{
    CommandFields fields;
    std::string_view values = body;
    if (bQuoted) {
        const auto nOpen = body.find('\'');
        if (nOpen != std::string_view::npos) {
            fields.bHasData = true;
            const auto nClose = body.rfind('\'');
            // With a single quote both searches find the same place, so the data counts as
            // unclosed and runs to the end of the body. Quotes between the first and last stay in
            // the data.
            fields.bClosed = nClose > nOpen;
            fields.data =
                body.substr(nOpen + 1, fields.bClosed ? nClose - nOpen - 1 : std::string_view::npos);
            values = body.substr(0, nOpen);
            // The comma that ends the last value before the data.
            if (!values.empty() && values.back() == ',') values.remove_suffix(1);
        }
    }
    while (!values.empty()) {
        const auto nComma = values.find(',');
        fields.values.push_back(values.substr(0, nComma));
        if (nComma == std::string_view::npos) break;
        values.remove_prefix(nComma + 1);
        // A trailing comma stands for an empty last field: "1,2," gives "1", "2" and "", while an
        // empty body gives no fields.
        if (values.empty()) fields.values.emplace_back();
    }
    return fields;
}
