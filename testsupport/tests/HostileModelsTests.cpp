// The hostile models: a seed gives one model, every model loads in the simulated host, the changes
// reach every shape, and the checks of a run pass a clean model and name what goes wrong.
#include "testsupport/HostileModels.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

TEST(HostileModels, ASeedGivesOneModel) {
    const fs::path source = testsupport::SourceTreeRoot();
    const testsupport::HostileModel first = testsupport::DrawHostileModel(11, source);
    const testsupport::HostileModel again = testsupport::DrawHostileModel(11, source);
    EXPECT_EQ(first.text, again.text);
    EXPECT_EQ(first.changes, again.changes);
    EXPECT_EQ(first.settings.detail + first.settings.diagrams,
              again.settings.detail + again.settings.diagrams);
    EXPECT_NE(first.text, testsupport::DrawHostileModel(12, source).text);
}

// Every model loads (the earlier one of a republish too), and over a range of seeds every kind of
// change is made.
TEST(HostileModels, EveryModelLoadsAndEveryShapeIsDrawn) {
    const fs::path source = testsupport::SourceTreeRoot();
    std::vector<std::string> shapes = {" named \"View documentation\"",
                                       "a case twin of",
                                       "a blank twin of",
                                       "bytes)",
                                       "the names of",
                                       "given the host id \"\"",
                                       "lists itself",
                                       "nested packages",
                                       "a note links",
                                       "locale de_DE.ISO-8859-15",
                                       "locale he_IL.CP1255",
                                       "locale vi_VN.CP1258",
                                       "locale ru_RU.KOI8-R",
                                       "a symbolic link planted",
                                       "a folder planted",
                                       "moved into",
                                       "listed by its id in",
                                       "named \"\"",
                                       "named \"_\"",
                                       "its case twin",
                                       "\\u0000",
                                       "d/spec.txt.writing",
                                       "a file of the user's beside the root page",
                                       "listed by its id in GetInstances of the Interaction",
                                       "listed by its id in GetSubPackages",
                                       ") moved into GetPoints",
                                       "published over the site of an earlier run",
                                       "files and folders made read-only",
                                       "dropped from its package's list",
                                       "Publish pressed twice in one dialog"};
    bool kinds = false, sample = false;
    // Until every shape is drawn, and no fewer than 100 seeds.
    for (std::uint64_t seed = 1; seed <= 400 && (seed <= 100 || !shapes.empty()); ++seed) {
        const testsupport::HostileModel model = testsupport::DrawHostileModel(seed, source);
        EXPECT_NO_THROW(simhost::Host::FromText(model.text)) << "seed " << seed;
        if (!model.earlierText.empty()) {
            EXPECT_NO_THROW(simhost::Host::FromText(model.earlierText)) << "seed " << seed;
        }
        EXPECT_FALSE(model.changes.empty()) << "seed " << seed;
        (model.base == "kinds" ? kinds : sample) = true;
        for (const std::string& change : model.changes)
            std::erase_if(shapes,
                          [&](const std::string& shape) { return change.find(shape) != std::string::npos; });
    }
    EXPECT_TRUE(kinds && sample);
    EXPECT_THAT(shapes, IsEmpty()) << "no change made these";
}

// What a run wrote leads to no file an earlier run left, but the viewer's files and the copies of
// documents, which stay as written.
TEST(HostileModels, LinksToWhatAnEarlierRunLeftAreFaults) {
    testsupport::ScratchFolder scratch;
    const std::string end = "\n</html>\n";
    const std::map<std::string, std::string> files = {
        {"index.html",
         "<a href=\"new.htm\">n</a><a href=\"old.htm\">o</a><a href=\"documents/d.txt\">d</a>" + end},
        {"new.htm", "<a href=\"old.htm\">o</a>" + end},
        {"old.htm", "<a href=\"older.htm\">o</a>" + end},
        {"older.htm", end},
        {"documents/d.txt", "a copy"},
        {"contents.cnt", "View documentation\nOld\ni.gif\nold.htm\n\n\n\n"},
        {"i.gif", "GIF89a"},
    };
    for (const auto& [path, text] : files) {
        fs::create_directories((scratch / path).parent_path());
        testsupport::WriteFile(scratch / path, text);
    }
    const std::set<std::string> leftOver = {"old.htm", "older.htm", "documents/d.txt"};
    EXPECT_THAT(
        testsupport::LinksToLeftOvers(testsupport::CheckSite(scratch.Path()),
                                      [&](const std::string& path) { return leftOver.count(path) != 0; }),
        ::testing::UnorderedElementsAre(
            "index.html: leads to old.htm, a file of the earlier run that this run did not write",
            "new.htm: leads to old.htm, a file of the earlier run that this run did not write",
            "contents.cnt: leads to old.htm, a file of the earlier run that this run did not write"));
}

class HostileRuns : public ::testing::Test {
protected:
    void SetUp() override {
        const char* bin = std::getenv("VHY_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "VHY_BIN_DIR names the folder of the built programs";
        place_ = testsupport::PrepareHostilePlace(bin, scratch_.Path());
    }

    // The sample as it is, with the settings given.
    testsupport::HostileModel Sample(const std::string& detail, const std::string& diagrams) const {
        testsupport::HostileModel model;
        model.seed = 1;
        model.text = testsupport::ReadFile(testsupport::SourceTreeRoot() / "host/models/junction.json");
        model.files = {{"docs/signal-timing.txt", "Signal timing.\n"}};
        model.settings = {detail, diagrams, true, "C.UTF-8"};
        return model;
    }

    testsupport::ScratchFolder scratch_;
    testsupport::HostilePlace place_;
};

// The sample as it is passes every check, whatever the detail and the pictures: every page of its
// lists is written and named in its heading and its record.
TEST_F(HostileRuns, TheSamplePasses) {
    for (const auto& [detail, diagrams] : {std::pair{"basic", "png"}, std::pair{"full", "none"},
                                           std::pair{"intermediate", "bmp"}, std::pair{"full", "jpeg"}}) {
        const testsupport::HostileOutcome outcome =
            testsupport::PublishHostileModel(Sample(detail, diagrams), place_);
        EXPECT_EQ(outcome.status, 0) << detail << " " << diagrams;
        EXPECT_THAT(outcome.faults, IsEmpty()) << detail << " " << diagrams;
        EXPECT_THAT(outcome.command, HasSubstr("LC_ALL=C.UTF-8 "));
    }
}

TEST_F(HostileRuns, WhatGoesWrongIsNamed) {
    testsupport::HostileModel refused = Sample("basic", "none");
    refused.text = "{\"application\": {\"type\": \"Application\", \"GetNothing\": 1}}";
    testsupport::HostileOutcome outcome = testsupport::PublishHostileModel(refused, place_);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.faults, ElementsAre("the host refused the model (a fault of the generator)"));

    // A document the model attaches that the site holds no copy of.
    testsupport::HostileModel uncopied = Sample("full", "none");
    uncopied.documents = {{"cls-timing", "Signal timing.\n"}, {"cls-timing", "Timing of the night plan.\n"}};
    outcome = testsupport::PublishHostileModel(uncopied, place_);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.faults, ElementsAre("documents: no copy holds \"Timing of the night plan.\\n\""));

    // A file of the user's where the site writes its own, and an element the run reads in a list
    // for its kind, taken for one that stands there wrongly: the run says nothing of either.
    testsupport::HostileModel told = Sample("basic", "none");
    told.userFiles = {{"contents.html", "mine"}};
    told.misplaced = {{"Lamp", "Class", "pkg-control", "GetClasses", "cls-lamp"}};
    outcome = testsupport::PublishHostileModel(told, place_);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(
        outcome.faults,
        ElementsAre("contents.html: the user's own file is gone or changed",
                    "the Class \"Lamp\" stands among the GetClasses of pkg-control, and the run says nothing "
                    "(exit 0)"));
}

} // namespace
