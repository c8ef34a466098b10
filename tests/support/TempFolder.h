// A fresh folder under the system's temporary folder, removed with everything in it when the fixture
// goes out of scope.
#pragma once

#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of a name inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes the bytes to a file inside the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The whole content of a file, empty when it is missing.
    static std::string Read(const std::string& path);

private:
    std::string m_path;
};
