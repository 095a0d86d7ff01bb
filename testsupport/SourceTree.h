// The source tree the tests are built from, found from the working directory, which CTest sets to
// the source folder of each test's area. (__FILE__ is no guide: a compiler cache may hand the
// compiler paths relative to the build folder.)
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>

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

// The "tests" folder of the area whose tests run: below the working directory, which CTest sets to
// the area's source folder, inside the source tree.
inline std::filesystem::path TestsFolder() {
    const std::filesystem::path root = SourceTreeRoot();
    const std::filesystem::path tests = std::filesystem::current_path() / "tests";
    if (std::filesystem::current_path() == root || !std::filesystem::is_directory(tests))
        throw std::runtime_error("the tests run outside their area's source folder: " +
                                 std::filesystem::current_path().string());
    return tests;
}

// The text with the source tree's folder written as "<source>", as it stands and in lower case (a
// site lower-cases its paths, so a copied document's path holds the folder so), so that the text
// does not depend on where the tree is checked out.
inline std::string WithoutSourceTreeFolder(std::string text) {
    const std::string root = SourceTreeRoot().relative_path().string();
    std::string lowerRoot = root;
    std::transform(lowerRoot.begin(), lowerRoot.end(), lowerRoot.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string& spelling : {root, lowerRoot})
        for (std::size_t at = text.find(spelling); at != std::string::npos; at = text.find(spelling, at))
            text.replace(at, spelling.size(), "<source>");
    return text;
}

} // namespace testsupport
