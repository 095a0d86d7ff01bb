// scripts/demo.sh as a newcomer runs it, started in another folder, in a tree of its own whose
// build step does nothing (the programs are those already built): what the script itself does with
// the sites it publishes.
#include "HostsimTest.h"

#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class DemoScript : public hostsimtest::HostsimTest {
protected:
    DemoScript() : HostsimTest(false) {}

    void SetUp() override {
        HostsimTest::SetUp();
        const fs::path source = testsupport::SourceTreeRoot();
        fs::create_directories(tree_ / "scripts");
        fs::create_directories(tree_ / "build");
        fs::create_directories(tree_ / "host");
        fs::create_directories(elsewhere_);
        fs::copy_file(source / "scripts" / "demo.sh", tree_ / "scripts" / "demo.sh");
        testsupport::WriteFile(tree_ / "scripts" / "build.sh", "exit 0\n");
        fs::create_directory_symlink(bin_, tree_ / "build" / "bin");
        fs::create_directory_symlink(source / "host" / "models", tree_ / "host" / "models");
    }

    // The demo with the options (as a shell reads them), started in the other folder.
    testsupport::ProgramRun Demo(const std::string& options = "") const {
        testsupport::ProgramOptions run;
        run.withErrors = true;
        return testsupport::RunProgram(
            "/bin/sh", {"-c", "cd '" + elsewhere_.string() + "' && bash ../tree/scripts/demo.sh " + options},
            run);
    }

    // Every file and folder of the site, with its size and its time of change.
    std::map<std::string, std::string> Site() const {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(site_)) {
            const auto size = entry.is_regular_file() ? entry.file_size() : 0;
            entries[fs::relative(entry.path(), site_).string()] =
                std::to_string(size) + " " +
                std::to_string(entry.last_write_time().time_since_epoch().count());
        }
        return entries;
    }

    fs::path tree_ = folder_ / "tree";
    fs::path elsewhere_ = folder_ / "elsewhere";
    fs::path site_ = tree_ / "out" / "site";
};

// The demo publishes into out/site/ of its tree, and its hint names that folder by its whole path,
// so that it works wherever the demo was started. Options that do not fit, and a run that does not
// come to its end, leave the site published before as it was.
TEST_F(DemoScript, KeepsTheLastSiteUntilANewOneIsPublished) {
    testsupport::ProgramRun run = Demo();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(site_ / "index.html"));
    EXPECT_THAT(run.output, HasSubstr("python3 -m http.server 8000 --bind 127.0.0.1 --directory " +
                                      site_.string() + "\n"));

    testsupport::WriteFile(site_ / "mine.txt", "a file of the user's");
    const std::map<std::string, std::string> before = Site();
    const struct {
        const char* options;
        int status;
        const char* reason;
    } cases[] = {
        {"--detial basic", 2, "unknown option \"--detial\""},
        {"--package Nowhere", 1, "no package \"Nowhere\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        run = Demo(c.options);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.reason));
        EXPECT_EQ(Site(), before);
        EXPECT_FALSE(fs::exists(tree_ / "out" / "site.last"));
    }
}

} // namespace
