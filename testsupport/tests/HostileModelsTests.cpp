// The hostile models: a seed gives one model, every model loads in the simulated host, the changes
// reach every shape, and the checks of a run pass a clean model and name what goes wrong.
#include "testsupport/HostileModels.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// Every model loads, and over a range of seeds every kind of change is made.
TEST(HostileModels, EveryModelLoadsAndEveryShapeIsDrawn) {
    const fs::path source = testsupport::SourceTreeRoot();
    std::string changes;
    bool kinds = false, sample = false;
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        const testsupport::HostileModel model = testsupport::DrawHostileModel(seed, source);
        EXPECT_NO_THROW(simhost::Host::FromText(model.text)) << "seed " << seed;
        EXPECT_FALSE(model.changes.empty()) << "seed " << seed;
        (model.base == "kinds" ? kinds : sample) = true;
        for (const std::string& change : model.changes)
            changes += change + "\n";
    }
    EXPECT_TRUE(kinds && sample);
    for (const char* shape : {" named \"View documentation\"", "a case twin of", "a blank twin of", "bytes)",
                              "the names of", "given the host id \"\"", "lists itself", "nested packages",
                              "a note links", "locale de_DE.ISO-8859-15", "a symbolic link planted",
                              "moved into", "listed by its id in", "named \"\"", "named \"_\""})
        EXPECT_NE(changes.find(shape), std::string::npos) << "no change made \"" << shape << "\"";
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

TEST_F(HostileRuns, TheSamplePasses) {
    for (const char* detail : {"basic", "full"}) {
        const testsupport::HostileOutcome outcome =
            testsupport::PublishHostileModel(Sample(detail, "png"), place_);
        EXPECT_EQ(outcome.status, 0) << detail;
        EXPECT_THAT(outcome.faults, IsEmpty()) << detail;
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
    uncopied.documents = {"Signal timing.\n", "Timing of the night plan.\n"};
    outcome = testsupport::PublishHostileModel(uncopied, place_);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.faults, ElementsAre("documents: no copy holds \"Timing of the night plan.\\n\""));
}

} // namespace
