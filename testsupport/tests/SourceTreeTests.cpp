// The one lookup of the source tree: the tree's root, and the tests folder of the area whose tests
// run, where the expected files lie; a test run from elsewhere finds neither and writes nothing.
#include "testsupport/ExpectedFile.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Runs in the folder, and comes back to the one it left.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : left_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(left_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path left_;
};

TEST(SourceTree, TheTestsFolderIsTheAreasOwn) {
    EXPECT_EQ(testsupport::TestsFolder(), testsupport::SourceTreeRoot() / "testsupport" / "tests");
    {
        const InFolder root(testsupport::SourceTreeRoot());
        EXPECT_THROW(testsupport::TestsFolder(), std::runtime_error);
    }
    // Outside the tree, an update of the expected files writes nothing where the test runs.
    const testsupport::ScratchFolder scratch;
    fs::create_directory(scratch / "tests");
    const InFolder outside(scratch.Path());
    EXPECT_THROW(testsupport::SourceTreeRoot(), std::runtime_error);
    setenv("VHY_UPDATE_EXPECTED", "1", 1);
    EXPECT_THROW(testsupport::ExpectSameAsFile("text", "page.htm"), std::runtime_error);
    unsetenv("VHY_UPDATE_EXPECTED");
    EXPECT_FALSE(fs::exists(scratch / "tests" / "expected"));
}

} // namespace
