// Reading the fields of one command line: numbers, letters and the quoted data at the end.
// Pure functions; any thread.
#pragma once

#include <string_view>
#include <vector>

// A number as the driver writes it: an optional "-" and at most 9 digits.
bool ReadNumber(std::string_view text, int& out);

// The fields of a command without its letters: comma-separated values, then (when bQuoted) the data
// between the first single quote and the last one. bClosed is false when the data has no closing quote.
struct CommandFields
{
    std::vector<std::string_view> values;
    std::string_view data;
    bool bHasData = false;
    bool bClosed = false;
};
CommandFields SplitFields(std::string_view body, bool bQuoted);
