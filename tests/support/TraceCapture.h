// Registers one trace key (a port id, or the main trace) into a temporary folder for the fixture's
// lifetime, with a level and a trace name, for tests that check the trace texts written under it. One
// test thread.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "Trace.h"

class TraceCapture
{
public:
    // Level 2 takes the verbose lines as well.
    explicit TraceCapture(int nKey, int nLevel = 2, const char* pszName = "Port") : m_nKey(nKey)
    {
        RegisterTrace(nKey, nLevel, pszName, m_folder.Path().c_str());
    }
    ~TraceCapture() { CloseTrace(m_nKey); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Every line traced up to now, files (in any folder below) in name order.
    std::string Text() const
    {
        FlushTrace();
        std::vector<std::string> files;
        std::error_code missing;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path(), missing)) {
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
        std::string text;
        for (const std::string& file : files) text += TempFolder::Read(file);
        return text;
    }
    int Count(const std::string& needle) const
    {
        const std::string text = Text();
        int nCount = 0;
        for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
            ++nCount;
        return nCount;
    }

private:
    int m_nKey;
    TempFolder m_folder;
};
