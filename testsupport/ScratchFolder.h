// A fresh folder for one test, and whole files read and written in one call.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testsupport {

// A new folder under the system's temporary folder (its canonical path), removed with everything
// in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder with a final '/', as the add-in keeps its folders.
    std::string Folder() const { return m_path.string() + "/"; }
    std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    std::filesystem::path m_path;
};

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file with the bytes.
void WriteFile(const std::filesystem::path& path, const std::string& text);
// Every file below the folder by its path in it, with its bytes; a symbolic link, never followed,
// as "link".
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder);

} // namespace testsupport
