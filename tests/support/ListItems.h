// The items of a string list as standard strings, for comparing lists with matchers in tests.
#pragma once

#include <string>
#include <vector>

#include "XStringAList.h"

inline std::vector<std::string> ListItems(const XStringAList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.GetCount(); ++i) items.emplace_back(list.GetAt(i).GetBuffer());
    return items;
}
