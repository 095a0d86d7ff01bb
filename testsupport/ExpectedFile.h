// Whole-text checks against expected files kept beside the tests: "expected/NAME" in the tests folder
// of the area whose tests run (testsupport/SourceTree.h). VHY_UPDATE_EXPECTED=1 writes the files from
// what the code gives instead; review every file it writes before committing it.
#pragma once

#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline void ExpectSameAsFile(const std::string& text, const std::string& name) {
    const std::filesystem::path file = TestsFolder() / "expected" / name;
    if (const char* update = std::getenv("VHY_UPDATE_EXPECTED"); update && std::string(update) == "1") {
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, text);
        return;
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(file))
        << file << " is missing: write it with VHY_UPDATE_EXPECTED=1 and review it";
    EXPECT_EQ(text, ReadFile(file)) << "the text differs from " << file;
}

} // namespace testsupport
