/*
 * Gives a test a temporary folder of its own and moves whole files in and out of memory as raw
 * bytes. FilesBelow builds on ReadFile to turn a folder tree into one map.
 */
#include "testsupport/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vhy-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so pattern names the real folder
    // from here on.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a scratch folder from " + pattern);
    m_path = std::filesystem::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(m_path, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::map<std::string, std::string> FilesBelow(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = std::filesystem::relative(entry.path(), folder).string();
        // Tested first because is_regular_file follows links: a link to a file would otherwise be
        // stored with its target's bytes.
        if (entry.is_symlink())
            files[path] = "link";
        else if (entry.is_regular_file())
            files[path] = ReadFile(entry.path());
    }
    return files;
}

} // namespace testsupport
