// The file fault hook as a reliability sweep uses it: VHY_FILE_FAULT fails one disk operation of a
// whole publish run.
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// hostsim registered in a scratch folder, publishing the sample under a fault of VHY_FILE_FAULT.
class FileFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(testsupport::RunProgram(hostsim, {"register"}, host).status, 0); }

    // Publishes the sample into a site of its own below the scratch folder, under the fault.
    testsupport::ProgramRun Publish(const std::string& fault, const fs::path& site) const {
        testsupport::ProgramOptions options;
        options.environment = host;
        options.environment.emplace_back("VHY_FILE_FAULT", fault);
        options.withErrors = true;
        return testsupport::RunProgram(
            hostsim, {"publish", model, "--root", (site / "index.html").string(), "--yes"}, options);
    }

    const testsupport::ScratchFolder scratch;
    const testsupport::Environment host = {{"VHY_CLASS_REGISTRY", (scratch / "classes.json").string()},
                                           {"VHY_HOST_SETTINGS", (scratch / "settings.json").string()}};
    const std::string hostsim = testsupport::BuiltFile("hostsim");
    const std::string model = (testsupport::SourceTreeRoot() / "host" / "models" / "junction.json").string();
};

TEST_F(FileFaults, TheEnvironmentFailsOneOperationOfTheRun) {
    // A file that cannot be written stops the run (its frame files are still written): the run
    // ended before its end, whatever the root page.
    const struct {
        const char* fault;
        int exitCode;
        bool stopped;
        const char* message;
    } cases[] = {
        {"create:1", 1, true, "Plexivo has encountered a sharing violation."},
        {"write:1", 1, true, "Plexivo has encountered a sharing violation."},
        {"rename:2", 1, true, "Plexivo has encountered a sharing violation."},
        {"create:1000000", 0, false, "Root page: "},
        {"write:1000000", 0, false, "VHY_FILE_FAULT: write:1000000 was not reached: "},
        {"create:0", 0, false, "VHY_FILE_FAULT ignored: \"create:0\" is not KIND:N"},
    };
    for (const auto& c : cases) {
        const testsupport::ProgramRun run = Publish(c.fault, scratch / "site" / c.fault);
        EXPECT_EQ(run.status, c.exitCode) << c.fault << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.fault;
        if (c.stopped) {
            EXPECT_THAT(run.output,
                        HasSubstr("hostsim: the run stopped: a file of the site could not be written"))
                << c.fault;
        } else {
            EXPECT_THAT(run.output, Not(HasSubstr("sharing violation"))) << c.fault;
        }
    }
}

// A disk that fills up, at a write early, halfway and late in a run into an empty folder: the run
// stops and says why, and nothing it wrote links a file that is not there, an icon of the viewer
// neither (a run copies them before anything names them).
TEST_F(FileFaults, ADiskThatFillsUpLeavesNoLinkToAFileThatIsNotThere) {
    for (const char* fault : {"write:2+", "write:150+", "write:400+"}) {
        const fs::path site = scratch / "site" / fault;
        const testsupport::ProgramRun run = Publish(fault, site);
        EXPECT_EQ(run.status, 1) << fault << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr("could not be written: No space left on device.")) << fault;
        // The contents files of the folders the run wrote last are named by records it did not come
        // to: no reader reaches them.
        for (const std::string& problem : testsupport::CheckSite(site).faults)
            if (!problem.ends_with("contents.cnt: no record names this contents file"))
                ADD_FAILURE() << fault << ": " << problem;
    }
}

} // namespace
