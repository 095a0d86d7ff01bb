// The source tree the tests are built from, found from the working directory, which CTest sets to
// the source folder of each test's area. (__FILE__ is no guide: a compiler cache may hand the
// compiler paths relative to the build folder.)
#pragma once

#include <filesystem>
#include <stdexcept>

namespace testsupport {

// The nearest folder at or above the working directory that holds the sample models.
inline std::filesystem::path SourceTreeRoot() {
    for (std::filesystem::path folder = std::filesystem::current_path();; folder = folder.parent_path()) {
        if (std::filesystem::is_directory(folder / "host" / "models") &&
            std::filesystem::exists(folder / "CMakeLists.txt"))
            return folder;
        if (folder == folder.parent_path())
            throw std::runtime_error("the tests run outside the source tree");
    }
}

} // namespace testsupport
