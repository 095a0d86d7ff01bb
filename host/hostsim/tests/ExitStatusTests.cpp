// hostsim publish's exit status as a script reads it: 0 only for a clean run, 3 for a run that went
// to its end and reported errors, 1 for a run that did not start or ended before its last
// publisher (and it says why), 2 for a command line that does not fit.
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The sample model with a text put in after the first (and only) place that holds the marker.
std::string SampleWith(const std::string& marker, const std::string& inserted) {
    std::string model =
        testsupport::ReadFile(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json");
    if (marker.empty())
        return model;
    const std::size_t at = model.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    EXPECT_EQ(model.find(marker, at + 1), std::string::npos) << marker;
    return at == std::string::npos ? model : model.insert(at + marker.size(), inserted);
}

TEST(ExitStatus, TellsHowTheRunEnded) {
    const testsupport::ScratchFolder scratch;
    const testsupport::Environment host = {{"VHY_CLASS_REGISTRY", (scratch / "classes.json").string()},
                                           {"VHY_HOST_SETTINGS", (scratch / "settings.json").string()}};
    const std::string hostsim = testsupport::BuiltFile("hostsim");
    ASSERT_EQ(testsupport::RunProgram(hostsim, {"register"}, host).status, 0);
    fs::copy(testsupport::SourceTreeRoot() / "host" / "models" / "docs",
             scratch / "docs"); // the model's documents
    const fs::path root = scratch / "site" / "index.html";

    const std::string model = R"("id": "model",)";
    const std::string diagram = R"("id": "ddg-cabinet",)";
    const std::string timing = R"("id": "cls-timing",)";
    const std::string stoppedSummary = "\nStopped before its end after writing ";
    const struct {
        const char* name;
        std::string marker; // where the model differs from the sample
        std::string inserted;
        std::string fault; // VHY_FILE_FAULT
        std::string input; // the answers, with the overwrite question's first; none: --yes
        int exitCode;
        std::string told; // the run's last line on why, or what the summary says
    } rows[] = {
        // Every row publishes over the site of this one: a root page an earlier run left does not
        // count as written.
        {"clean", "", "", "", "", 0, "\nPublished "},
        // A host error in one page: the run goes on to its end.
        {"host error passed over", model, R"( "fail": {"GetDocumentation": "missing"},)", "", "", 3,
         "\nhostsim: published with errors (1 error)\n"},
        // A host error while the run counts its steps, before its progress shows, and again when
        // the class is published: both are counted, and so is each of the 15 elements of the package
        // it cut short whose pages the package's pages written before it link.
        {"host error while counting", timing,
         R"( "fail": {"GetNestedClasses": {"description": "Class locked"}},)", "", "", 3,
         "\nhostsim: published with errors (17 errors)\n"},
        // A diagram without its picture: the question is a reported error, whatever the answer.
        {"failed picture, Yes", diagram, R"( "clipboard": "empty",)", "", "y\ny\n", 3,
         "\nhostsim: published with errors (1 error)\n"},
        {"failed picture, No", diagram, R"( "clipboard": "empty",)", "", "y\nn\n", 1,
         "\nhostsim: the run stopped: the answer to \"Would you like to continue publishing?\" was No\n"},
        {"failed picture, no answer", diagram, R"( "clipboard": "empty",)", "", "y\n", 1,
         "\nhostsim: the run stopped: no answer to \"Would you like to continue publishing?\""},
        // A file of the site that cannot be written stops the run.
        {"write failure", "", "", "write:3", "", 1,
         "\nhostsim: the run stopped: a file of the site could not be written\n"},
        // A host error the run cannot go on after: the model's page cannot even begin.
        {"host error that stops", model, R"( "fail": {"GetName": {"description": "Model locked"}},)", "", "",
         1, "\nhostsim: the run stopped after the error it reported, before the site's frame files\n"},
        // Runs that do not start.
        {"No before the start", "", "", "", "n\n", 1,
         "\nhostsim: not published: the answer to \"Do you wish to continue?\" was No\n"},
    };
    for (const auto& row : rows) {
        const fs::path file = scratch / "model.json";
        testsupport::WriteFile(file, SampleWith(row.marker, row.inserted));
        testsupport::ProgramOptions options;
        options.environment = host;
        if (!row.fault.empty())
            options.environment.emplace_back("VHY_FILE_FAULT", row.fault);
        options.input = row.input;
        options.withErrors = true;
        std::vector<std::string> arguments = {"publish", file.string(), "--root", root.string()};
        if (row.input.empty())
            arguments.push_back("--yes");
        const testsupport::ProgramRun run = testsupport::RunProgram(hostsim, arguments, options);
        EXPECT_EQ(run.status, row.exitCode) << row.name << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr(row.told)) << row.name;
        // A run published with errors counts them in its summary as well.
        if (row.exitCode == 3) {
            EXPECT_THAT(run.output, HasSubstr("\nPublished with errors: ")) << row.name;
        }
        // A run that stopped says so in its summary, and does not call its site published.
        const bool stopped =
            row.exitCode == 1 && std::string(row.told).find("not published") == std::string::npos;
        if (stopped) {
            EXPECT_THAT(run.output, Not(HasSubstr("Published"))) << row.name;
            EXPECT_THAT(run.output, HasSubstr(stoppedSummary)) << row.name;
        }
    }

    // A command line that does not fit.
    testsupport::ProgramOptions options;
    options.environment = host;
    options.withErrors = true;
    const testsupport::ProgramRun usage = testsupport::RunProgram(
        hostsim, {"publish", "model.json", "--root", root.string(), "--detail", "most"}, options);
    EXPECT_EQ(usage.status, 2) << usage.output;
}

} // namespace
