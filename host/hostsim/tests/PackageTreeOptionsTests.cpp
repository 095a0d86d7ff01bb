// What hostsim publish does in the main dialog before it presses Publish: the packages named are
// found whatever the names in the tree look like, and the dialog's check box is set either way.
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class PackageTreeOptions : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = {{"VHY_CLASS_REGISTRY", (scratch_ / "classes.json").string()},
                 {"VHY_HOST_SETTINGS", (scratch_ / "settings.json").string()}};
        ASSERT_EQ(testsupport::RunProgram(hostsim_, {"register"}, host_).status, 0);
    }

    // hostsim publish with the options; a run that does not end within the bound is ended (124).
    testsupport::ProgramRun Publish(const fs::path& model, const std::vector<std::string>& options) const {
        std::vector<std::string> words = {"60",      hostsim_,
                                          "publish", model.string(),
                                          "--root",  (scratch_ / "site" / "index.html").string(),
                                          "--yes"};
        words.insert(words.end(), options.begin(), options.end());
        testsupport::ProgramOptions run;
        run.environment = host_;
        run.withErrors = true;
        return testsupport::RunProgram("/usr/bin/timeout", words, run);
    }

    const testsupport::ScratchFolder scratch_;
    const std::string hostsim_ = testsupport::BuiltFile("hostsim");
    const fs::path sample_ = testsupport::SourceTreeRoot() / "host" / "models" / "junction.json";
    testsupport::Environment host_;
};

// Every package of the sample named "a/b/../../../x": the top-level packages share the name, and a
// path of the tree can be read several ways. Each --package answers at once.
TEST_F(PackageTreeOptions, NamesThatLookLikePathsAnswerAtOnce) {
    std::string text = testsupport::ReadFile(sample_);
    for (const char* kind : {"Logical", "Component", "Deployment"}) {
        const std::string type = std::string("\"type\": \"") + kind + "Package\",";
        for (std::size_t at = text.find(type); at != std::string::npos; at = text.find(type, at + 1)) {
            const std::size_t name = text.find("\"GetName\": \"", at) + 12;
            text.replace(name, text.find('"', name) - name, "a/b/../../../x");
        }
    }
    const fs::path model = scratch_ / "paths.json";
    testsupport::WriteFile(model, text);
    const struct {
        std::string package;
        std::string told;
    } cases[] = {
        {"Use Case View",
         "hostsim: no package \"Use Case View\" in the package tree; it holds: \"a/b/../../../x\""},
        {"a/b/../../../x", "hostsim: the package path \"a/b/../../../x\" is not unique; packages of that "
                           "path: \"a/b/../../../x\" "
                           "\"a/b/../../../x\""},
        {"x", "hostsim: no package \"x\" in the package tree"},
    };
    for (const auto& c : cases) {
        const testsupport::ProgramRun run = Publish(model, {"--package", c.package});
        EXPECT_EQ(run.status, 1) << c.package << " (124: no answer within 60 s)\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.told)) << c.package;
        EXPECT_FALSE(fs::exists(scratch_ / "site")) << c.package;
    }
}

// Inherited members are listed by default; --no-inherited clears the dialog's box, --inherited
// ticks it again, and the host keeps the choice.
TEST_F(PackageTreeOptions, InheritedMembersEitherWay) {
    const fs::path settings = scratch_ / "settings.json";
    const struct {
        std::vector<std::string> options;
        const char* stored;
    } cases[] = {
        {{}, "\"PrintInherited\": \"1\""},
        {{"--no-inherited"}, "\"PrintInherited\": \"0\""},
        {{}, "\"PrintInherited\": \"0\""},
        {{"--inherited"}, "\"PrintInherited\": \"1\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = {"--detail", "full", "--diagrams", "none", "--package", "Control"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const testsupport::ProgramRun run = Publish(sample_, options);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_THAT(testsupport::ReadFile(settings), HasSubstr(c.stored))
            << ::testing::PrintToString(c.options);
    }
}

} // namespace
