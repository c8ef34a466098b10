// Loads any bytes as an ini file, saves and loads again: the second load must have every section, key
// and value of the first. Fresh keys set in a fresh section and in existing sections must each read
// back, in their section, after a further save and load, and removing a section must leave the others
// as they were.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "XIniFile.h"

namespace {

using Sections = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

char g_szFolder[] = "/tmp/ostra-ini-fuzz-XXXXXX";
char g_szFile[sizeof(g_szFolder) + 16];

void RemoveFolder()
{
    std::remove(g_szFile);
    std::remove(g_szFolder);
}

// A file in a folder of this process's own, removed at exit.
const char* FilePath()
{
    static const bool made = [] {
        Check(mkdtemp(g_szFolder) != nullptr);
        std::snprintf(g_szFile, sizeof(g_szFile), "%s/fuzz.ini", g_szFolder);
        std::atexit(&RemoveFolder);
        return true;
    }();
    Check(made);
    return g_szFile;
}

Sections Snapshot(const XIniFile& ini)
{
    Sections result;
    const XStringAList names = ini.GetSectionNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        IniSection record;
        Check(ini.GetSection(names.GetAt(i), record));
        auto& pairs = result[names.GetAt(i).GetBuffer()];
        for (std::size_t k = 0; k < record.keys.size(); ++k)
            pairs.emplace_back(record.keys[k].GetBuffer(), record.values[k].GetBuffer());
    }
    Check(result.size() == static_cast<std::size_t>(names.GetCount()));
    return result;
}

// A section name that the snapshot does not have.
std::string FreshSection(const Sections& sections, const char* stem)
{
    for (int n = 0;; ++n) {
        const std::string name = stem + std::to_string(n);
        if (sections.find(name) == sections.end()) return name;
    }
}

// A key name that the section does not have (the section may be new, or have an empty name).
std::string FreshKey(const Sections& sections, const std::string& section, const char* stem)
{
    auto it = sections.find(section);
    for (int n = 0;; ++n) {
        const std::string name = stem + std::to_string(n);
        if (it == sections.end()) return name;
        bool used = false;
        for (const auto& pair : it->second) used = used || pair.first == name;
        if (!used) return name;
    }
}

// Saves the store and loads the file into a new one.
std::unique_ptr<XIniFile> SaveAndReload(XIniFile& ini)
{
    Check(ini.Save());
    auto again = std::make_unique<XIniFile>();
    Check(again->OpenPath(FilePath()));
    return again;
}

// Sets a fresh key in each section named, saves and reloads: every other section and key must be as
// before, and each fresh key must read back, as the last key of its section.
std::unique_ptr<XIniFile> SetFreshKeys(XIniFile& ini, const std::vector<std::string>& sections)
{
    Sections expected = Snapshot(ini);
    std::vector<std::pair<std::string, std::string>> fresh;
    for (const std::string& section : sections) {
        const std::string key = FreshKey(expected, section, "fuzzkey");
        Check(ini.SetString(section.c_str(), key.c_str(), "fresh value"));
        // Stored without the quotes the file gets, read back with them.
        expected[section].emplace_back(key, "\"fresh value\"");
        fresh.emplace_back(section, key);
    }
    auto again = SaveAndReload(ini);
    Check(Snapshot(*again) == expected);
    for (const auto& [section, key] : fresh)
        Check(again->GetString(section.c_str(), key.c_str(), "") == "fresh value");
    return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(FilePath(), "wb");
    Check(file != nullptr);
    if (size > 0) Check(std::fwrite(data, 1, size, file) == size);
    Check(std::fclose(file) == 0);

    // What was loaded survives a save and a load. A fresh key in a fresh section forces the save.
    XIniFile ini;
    Check(ini.OpenPath(FilePath()));
    const Sections first = Snapshot(ini);
    auto second = SetFreshKeys(ini, {FreshSection(first, "FuzzSection")});

    // A fresh key in each of the first sections of the file lands in that section.
    const XStringAList names = second->GetSectionNames();
    std::vector<std::string> sections;
    for (int i = 0; i < names.GetCount() && i < 8; ++i) sections.push_back(names.GetAt(i).GetBuffer());
    auto third = SetFreshKeys(*second, sections);

    // Removing a section leaves every other one as it was.
    Sections expected = Snapshot(*third);
    const std::string removed = sections.front();
    Check(third->RemoveSection(removed.c_str()));
    expected.erase(removed);
    Check(Snapshot(*SaveAndReload(*third)) == expected);
    return 0;
}
