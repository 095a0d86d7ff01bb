// hostsim publish as a user runs it: the sample model published into a site, runs that cannot
// start, and the settings the host keeps between runs. Every site a run writes is checked as a
// reader meets it.

// The standard library's regular expressions, inlined into an optimized build with the sanitizers,
// make the compiler warn of values it cannot see set inside the library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <functional>
#include <regex>
#pragma GCC diagnostic pop

#include "HostsimTest.h"

#include "testsupport/ExpectedFile.h"
#include "testsupport/Programs.h"
#include "testsupport/Reachability.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using testsupport::ReadFile;

class PublishCommand : public hostsimtest::HostsimTest {
protected:
    struct Outcome {
        int exitCode;
        std::string output; // standard output and error
    };
    // Runs hostsim, the arguments as a shell reads them, with the input (no terminal) to answer
    // questions from. A run that says it wrote a site, with errors or without, has its site checked;
    // elsewhere names the files the caller knows the run could not write.
    Outcome Hostsim(const std::string& arguments, const std::string& input = "",
                    const testsupport::WrittenElsewhere& elsewhere = {}) const {
        testsupport::ProgramOptions options;
        options.input = input;
        options.withErrors = true;
        const testsupport::FolderSnapshot before = testsupport::SnapshotOf(folder_);
        const testsupport::ProgramRun run = HostsimShell(arguments, options);
        const std::string rootLine = "\nRoot page: ";
        if (const std::size_t at = run.output.rfind(rootLine);
            (run.status == 0 || run.status == 3) && at != std::string::npos) {
            const std::size_t path = at + rootLine.size();
            ExpectSoundSite(
                fs::path(run.output.substr(path, run.output.find('\n', path) - path)).parent_path(), before,
                arguments, elsewhere);
        }
        return {run.status, run.output};
    }
    // Every page, link, contents file and picture of the site holds, and the run wrote nothing
    // beside the site but the host's store of settings.
    void ExpectSoundSite(const fs::path& site, const testsupport::FolderSnapshot& before,
                         const std::string& arguments, const testsupport::WrittenElsewhere& elsewhere) const {
        const testsupport::SiteCheck check = testsupport::CheckSite(site, elsewhere);
        for (const std::string& fault : check.faults)
            ADD_FAILURE() << arguments << "\n  " << fault;
        const std::string settings = fs::relative(SettingsFile(), folder_).generic_string();
        EXPECT_THAT(testsupport::WrittenOutside(before, testsupport::SnapshotOf(folder_),
                                                fs::relative(site, folder_).generic_string(), {settings}),
                    ::testing::IsEmpty())
            << arguments;
    }
    Outcome Publish(const std::string& options, const std::string& input = "") const {
        return Hostsim("publish '" + model_.string() + "' --root '" + Root().string() + "' " + options,
                       input);
    }
    fs::path SettingsFile() const override { return folder_ / "config/settings.json"; }
    fs::path Site() const { return folder_ / "out/site"; }
    fs::path Root() const { return Site() / "index.html"; }

    // Every contents file of the site by its path in the site.
    std::map<std::string, std::string> ContentsFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(Site()))
            if (entry.path().filename() == "contents.cnt")
                files[fs::relative(entry.path(), Site()).string()] = ReadFile(entry.path());
        return files;
    }

    // The files of the sample's logical view, one site path a line in order: the folders of its two
    // root packages, "Logical View" and "Use Case View", the pages of the associations that its
    // classifiers share in "looseends/", and the copies of external documents below "documents/"
    // (the sample's one is attached by a class, and by a component too), where the source tree's
    // folder stands as "<source>".
    std::string LogicalViewFiles() const {
        std::vector<std::string> files;
        for (const char* folder : {"logicalview", "usecaseview", "looseends", "documents"}) {
            if (!fs::exists(Site() / folder))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(Site() / folder))
                if (entry.is_regular_file())
                    files.push_back(fs::relative(entry.path(), Site()).generic_string());
        }
        std::sort(files.begin(), files.end());
        std::string listing;
        for (const std::string& file : files)
            listing += file + "\n";
        return testsupport::WithoutSourceTreeFolder(listing);
    }

    const fs::path model_ = testsupport::SourceTreeRoot() / "host" / "models" / "junction.json";
};

TEST_F(PublishCommand, PublishesTheSampleModelIntoASite) {
    const Outcome run = Publish("--yes");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Into a pipe the progress is one line per status of its own (no bar).
    EXPECT_THAT(run.output, HasSubstr("\nCreating Directories\n"));
    // The summary counts what the run wrote: here every file of the fresh site.
    int pages = 0, pictures = 0, files = 0;
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Site())) {
        if (!entry.is_regular_file())
            continue;
        const std::string extension = entry.path().extension().string();
        pages += extension == ".htm" || extension == ".html";
        pictures += extension == ".png" || extension == ".bmp" || extension == ".jpg";
        ++files;
        bytes += entry.file_size();
    }
    EXPECT_GT(pages, 1);
    const std::regex summary("\nPublished " + std::to_string(pages) + " pages, " + std::to_string(pictures) +
                             " pictures and " + std::to_string(files) + " files in all \\(" +
                             std::to_string(bytes) + " bytes\\) in [0-9]+\\.[0-9] s\n" +
                             "Root page: " + Root().string() + "\n" + "$");
    EXPECT_TRUE(std::regex_search(run.output, summary)) << run.output;

    EXPECT_THAT(ReadFile(Root()), HasSubstr("window.location = \"root.html\"\r\n"));
    EXPECT_THAT(ReadFile(Site() / "proj.htm"),
                HasSubstr("A traffic-light controller for a four-way junction"));
    EXPECT_THAT(ReadFile(Site() / "contents.cnt"),
                StartsWith("View documentation\nModel\nwebviewer/model.gif\nproj.htm\nproj.txt\n"));
    // The viewer's files, as installed beside the add-in.
    for (const char* file : {"frames.html", "contents.html", "root.html", "unsupport.html", "browser.jar",
                             "webviewer/intro.html", "webviewer/model.gif", "webviewer/package.gif"})
        EXPECT_EQ(ReadFile(Site() / file), ReadFile(bin_ / "files" / fs::path(file).filename())) << file;
    EXPECT_THAT(ReadFile(Site() / "frames.html"), HasSubstr("name=\"contents_frame\""));

    // A second run over the first gives the same contents files.
    const auto first = ContentsFiles();
    const Outcome again = Publish("--yes");
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(ContentsFiles(), first);
}

// The sample model at every detail level and with every kind of diagram picture: each site holds as
// a reader meets it (checked in Hostsim), and every page it writes is reached from the contents tree
// or from a link of another page reached.
TEST_F(PublishCommand, EverySiteOfTheSampleModelHolds) {
    for (const char* detail : {"basic", "intermediate", "full"}) {
        for (const char* diagrams : {"none", "bmp", "png", "jpeg"}) {
            const std::string options = std::string("--yes --detail ") + detail + " --diagrams " + diagrams;
            fs::remove_all(Site());
            const Outcome run = Publish(options);
            EXPECT_EQ(run.exitCode, 0) << options << ": " << run.output;
            EXPECT_THAT(testsupport::UnreachedPages(Root()), ::testing::IsEmpty()) << options;
        }
    }
}

// The logical view at every detail level writes the files of its listing, no more and no fewer,
// so that a page added or dropped shows in review; its site holds as a reader meets it (checked
// in Hostsim): every contents file balanced, every link and picture leading to a file of the site.
TEST_F(PublishCommand, TheLogicalViewWritesItsListedFiles) {
    for (const char* detail : {"basic", "intermediate", "full"}) {
        SCOPED_TRACE(detail);
        fs::remove_all(Site());
        const Outcome run = Publish(std::string("--yes --diagrams png --detail ") + detail);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        testsupport::ExpectSameAsFile(LogicalViewFiles(), std::string("logical-view-") + detail + ".txt");
    }
}

TEST_F(PublishCommand, RootPageNamedRootHtmlGivesWayToTheViewersOwn) {
    const fs::path root = Site() / "root.html";
    const Outcome run =
        Hostsim("publish '" + model_.string() + "' --root '" + root.string() + "' --yes --detail basic");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(root), ReadFile(bin_ / "files/root.html"));
}

TEST_F(PublishCommand, RunsThatCannotStartSayWhy) {
    fs::create_directories(Site());
    std::ofstream(Site() / "notes.txt") << "mine";
    struct Case {
        std::string options;
        std::string root;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        // Nobody answers the question: it is refused.
        {"", "index.html", 1,
         "Publishing HTML\nWarning!\n\nThere were files found in the HTML Root File Name directory.\n"
         "These files may be overwritten.\n\nDo you wish to continue? [y/N] \n"
         "hostsim: not published: no answer to \"Do you wish to continue?\" (answer on standard input, or "
         "give --yes)\n"},
        {"--yes", "index.txt", 1,
         "hostsim: The HTML Root File Name specified must have a .htm or .html extension\n"},
        {"--yes --package Nowhere", "index.html", 1,
         "hostsim: no package \"Nowhere\" in the package tree; it holds: \"Logical View\" \"Logical "
         "View/Control\""},
        {"--detail most", "index.html", 2,
         "hostsim: --detail takes basic, intermediate or full, not \"most\""},
        {"--diagrams gif", "index.html", 2, "hostsim: --diagrams takes none, bmp, png or jpeg"},
        {"--package", "index.html", 2, "hostsim: --package needs a value"},
        {"--fail-call 3x", "index.html", 2, "hostsim: --fail-call takes a count of host calls, not \"3x\""},
        {"--fail-call -1", "index.html", 2, "hostsim: --fail-call takes a count of host calls, not \"-1\""},
        {"--fail-call 3 --fail-kind late", "index.html", 2, "hostsim: --fail-kind takes missing or error"},
        {"--fail-kind missing", "index.html", 2, "hostsim: --fail-kind needs --fail-call"},
    };
    for (const Case& c : cases) {
        const Outcome run = Hostsim("publish '" + model_.string() + "' --root '" +
                                    (Site() / c.root).string() + "' " + c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message)) << c.options;
        EXPECT_FALSE(fs::exists(Site() / "index.html")) << c.options;
        EXPECT_FALSE(fs::exists(Site() / "contents.cnt")) << c.options;
    }
    EXPECT_THAT(Hostsim("publish --root x.html").output, HasSubstr("publish needs a model file and --root"));
}

TEST_F(PublishCommand, QuestionsAreAnsweredOnStandardInput) {
    struct Case {
        std::string input;
        int exitCode;
        std::string output;
    };
    const std::string question = "Do you wish to create it? [y/N] ";
    const Case cases[] = {
        {"y\n", 0, question + "y\n"},
        {"n\n", 1,
         question + "n\nhostsim: not published: the answer to \"Do you wish to create it?\" was No\n"},
        {"", 1, question + "\nhostsim: not published: no answer to \"Do you wish to create it?\""},
    };
    for (const Case& c : cases) {
        fs::remove_all(Site());
        const Outcome run = Publish("", c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.input << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.output)) << c.input;
        EXPECT_EQ(fs::exists(Root()), c.exitCode != 1) << c.input;
    }
}

TEST_F(PublishCommand, RunsThatCannotWriteTheSiteFail) {
    fs::create_directories(folder_ / "blocked");
    std::ofstream(folder_ / "blocked/site") << "a file where the site's folder should be";
    fs::create_directories(Site() / "index.html");
    struct Case {
        fs::path root;
        std::string message;
    };
    const Case cases[] = {
        // The site's folder cannot be made: it is named once with the reason, and no page is tried.
        {folder_ / "blocked/site/index.html",
         "Yes\nhostsim: The following HTML Root File Name directory could not be created:\n\n" +
             (folder_ / "blocked/site").string() + "\n\nNot a directory\n"},
        // The root page's name is taken by a folder: the run goes to its end, and its summary does
        // not call the site published.
        {Root(), "\n1 error reported during the run\nhostsim: the run wrote no root page \"" +
                     Root().string() + "\"\n"},
    };
    for (const Case& c : cases) {
        const Outcome run =
            Hostsim("publish '" + model_.string() + "' --root '" + c.root.string() + "' --yes");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.message));
        EXPECT_THAT(run.output, Not(HasSubstr("sharing violation")));
        EXPECT_THAT(run.output, Not(HasSubstr("Root page:")));
        EXPECT_THAT(run.output, Not(HasSubstr("Published")));
    }
}

// A site whose viewer's file cannot be written (a folder stands at the frame page's place) does not
// open: the run goes to its end and writes its root page, but it ends failed and says why.
TEST_F(PublishCommand, ASiteWithoutAViewersFileDoesNotOpen) {
    fs::create_directories(Site() / "frames.html");
    const Outcome run = Hostsim("publish '" + model_.string() + "' --root '" + Root().string() + "' --yes");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string told = "the site cannot be opened: its file " + (Site() / "frames.html").string() +
                             " could not be written: Is a directory";
    EXPECT_THAT(run.output, HasSubstr("Publishing HTML: T" + told.substr(1) + ".\n"));
    EXPECT_THAT(run.output, HasSubstr(", but the site cannot be opened\n"));
    EXPECT_THAT(run.output, HasSubstr("\nhostsim: " + told + "\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("Published")));
    EXPECT_TRUE(fs::is_directory(Site() / "frames.html"));
}

// A failure of the host is named with the package it happened in: here the model page reads the
// root package that the host has not loaded, and the host fails.
TEST_F(PublishCommand, HostFailuresNameTheirPackage) {
    const fs::path model = folder_ / "failing.json";
    std::ofstream(model) << R"({"application": {"type": "Application",
      "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
      "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
        "GetFirstRootLogicalPackage": {"type": "LogicalPackage", "GetName": "Logical View", "IsRootPackage": true,
          "IsLoaded": true},
        "GetSecondRootLogicalPackage": {"type": "LogicalPackage", "GetName": "Use Case View", "IsLoaded": false,
          "fail": {"IsRootPackage": {"description": "Unit not loaded"}}}}}})";
    const Outcome run = Hostsim("publish '" + model.string() + "' --root '" + Root().string() + "' --yes");
    EXPECT_THAT(run.output, HasSubstr("\nveskelhyplexivo: Unit not loaded (in package \"Use Case View\")\n"));
    // The other root package is published all the same, and the run counts the failure: its site
    // is written, with errors.
    EXPECT_THAT(run.output, HasSubstr("\nPublishing Package Logical View\n"));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("\nPublished with errors: 1 error reported during the run\nRoot page: "));
    EXPECT_THAT(run.output, HasSubstr("\nhostsim: published with errors (1 error)\n"));
}

// A top-level package whose name holds '/' is cleared like any other before the named ones are
// ticked.
TEST_F(PublishCommand, TopLevelNamesWithSlashesAreClearedToo) {
    const fs::path model = folder_ / "slashes.json";
    std::ofstream(model) << R"({"application": {"type": "Application",
      "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
      "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
        "GetRootComponentPackage": {"type": "ComponentPackage", "GetName": "Parts/Old", "IsLoaded": true,
          "ComponentPackageProxy::IsRootPackage": true},
        "GetRootDeploymentPackage": {"type": "DeploymentPackage", "GetName": "Deployment View",
          "IsLoaded": true, "IsRootPackage": true, "GetDevices": [{"type": "Device", "GetName": "Lamp"}]}}}})";
    const Outcome run = Hostsim("publish '" + model.string() + "' --root '" + Root().string() +
                                "' --yes --package 'Deployment View'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output, Not(HasSubstr("Parts/Old")));
    EXPECT_THAT(run.output, HasSubstr("Publishing Package Deployment View"));
}

// --fail-call: the run ends with a line that tells what became of the call (and counts them all).
TEST_F(PublishCommand, TheNthHostCallFailsOnPurpose) {
    const Outcome counted =
        Hostsim("publish '" + model_.string() + "' --root '" + Root().string() + "' --yes --fail-call 0");
    std::smatch calls;
    ASSERT_TRUE(
        std::regex_search(counted.output, calls, std::regex("\nhostsim: the run made (\\d+) host calls\n")))
        << counted.output;
    const std::string count = calls[1];
    struct Case {
        std::string options;
        std::string told;
    };
    const Case cases[] = {
        // The first call reads the current model: the dialog cannot come up.
        {"--fail-call 1", "hostsim: host call 1 of 1 failed on purpose as a host error: GetCurrentModel on "
                          "application (Application)\nhostsim: ShowDialog failed: The host could not answer "
                          "(call 1, failed on purpose).\n"},
        {"--fail-call 1 --fail-kind missing",
         "hostsim: host call 1 of 1 failed on purpose as a missing member: "
         "GetCurrentModel on application (Application)\n"},
        {"--fail-call 1000000",
         "hostsim: host call 1000000 was not made: the run made " + count + " host calls\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Site());
        const Outcome run =
            Hostsim("publish '" + model_.string() + "' --root '" + Root().string() + "' --yes " + c.options);
        EXPECT_THAT(run.output, HasSubstr(c.told)) << c.options << ": " << run.output;
    }
}

// One host failure at a time over the sample model: a call of an object fails as a missing member,
// a host error or a plain error code. Each run says whether it met errors and publishes every
// package it can; its site holds (checked in Hostsim): every page whole, every contents file
// balanced, every record leading to a file that was written. Only pages may link into a package
// whose publishing the failure cut short (its folder and the loose ends of its relations), and,
// without the install folder, to the viewer's files.
TEST_F(PublishCommand, HostFailuresOverTheSampleModel) {
    const std::string sample = ReadFile(model_);
    fs::copy(model_.parent_path() / "docs", folder_ / "docs"); // the documents the model names
    const std::map<std::string, std::string> failures = {
        {"missing", R"("missing")"},
        {"error", R"({"description": "Unit locked by another user"})"},
        {"code", R"({"code": "0x80070005"})"},
    };
    // Every package of the sample that is loaded: a package is published when its page is written.
    const std::set<std::string> all = {"cpkg-firmware",  "cpkg-libraries", "cpkg-root",   "dpkg-cabinet",
                                       "dpkg-root",      "pkg-control",    "pkg-logical", "pkg-maintenance",
                                       "pkg-signalling", "pkg-usecases"};
    using Packages = std::set<std::string>;
    struct Case {
        std::string object; // the text the object begins with in the model file
        std::string operation;
        std::string failure; // a key of failures
        int exitCode;
        Packages unpublished; // packages whose pages are not written
        Packages cut;         // packages whose publishing stopped at the failure
    };
    const std::string model = R"("id": "model",)";
    const std::string control = R"("id": "pkg-control",)";
    const std::string document = R"("id": "doc-guideline",)";
    const std::string property = R"({"type": "Property", "GetName": "HeaderFile",)";
    const std::string addIn = R"("id": "addin-plexivo",)";
    const std::string analysisState = R"("id": "as-plan-day",)";
    const std::string timing = R"("id": "cls-timing",)";
    // The guideline is a document of the package Control, the package Libraries and a diagram of
    // the package Roadside Cabinet: each of them stops at it.
    const Packages documentCut = {"pkg-control", "cpkg-libraries", "dpkg-cabinet"};
    const Case cases[] = {
        // An operation of the model: the model page is cut, every package is published.
        {model, "GetDocumentation", "missing", 3, {}, {}},
        {model, "GetDocumentation", "error", 3, {}, {}},
        {model, "GetDocumentation", "code", 3, {}, {}},
        // A package: its page is cut.
        {control, "GetStereotype", "missing", 3, {}, {"pkg-control"}},
        {control, "GetStereotype", "error", 3, {}, {"pkg-control"}},
        {control, "GetStereotype", "code", 3, {}, {"pkg-control"}},
        // An external document: its record is written, the package's page is not.
        {document, "GetUrl", "missing", 3, {"pkg-control", "cpkg-libraries"}, documentCut},
        {document, "GetUrl", "error", 3, {"pkg-control", "cpkg-libraries"}, documentCut},
        {document, "GetUrl", "code", 3, {"pkg-control", "cpkg-libraries"}, documentCut},
        // A property of a class.
        {property, "GetValue", "missing", 3, {}, {"pkg-control"}},
        {property, "GetValue", "error", 3, {}, {"pkg-control"}},
        {property, "GetValue", "code", 3, {}, {"pkg-control"}},
        // The add-in's install folder: the viewer's files cannot be copied, and the run, whose
        // records and pages name their icons, stops before its first page.
        {addIn, "GetInstallDirectory", "missing", 1, all, {}},
        {addIn, "GetInstallDirectory", "error", 1, all, {}},
        {addIn, "GetInstallDirectory", "code", 1, all, {}},
        // The add-in's stored settings, read while the dialog comes up: the error box tells that
        // the run did not go as asked.
        {addIn, "ReadSetting", "missing", 3, {}, {}},
        {addIn, "ReadSetting", "error", 3, {}, {}},
        {addIn, "ReadSetting", "code", 3, {}, {}},
        // A state of an activity model of the package Control: where the host may lack the feature,
        // the package goes on without the model's pages, and the run tells the error.
        {analysisState, "GetStateKind", "missing", 3, {}, {"pkg-control"}},
        {analysisState, "GetStateKind", "error", 3, {}, {"pkg-control"}},
        {analysisState, "GetStateKind", "code", 3, {}, {"pkg-control"}},
        // A class without its unique id: its pages take a name of their own, which other pages
        // do not know; the run tells the error.
        {timing, "GetUniqueId", "error", 3, {}, {"pkg-control"}},
        // A package whose loaded state the host cannot give: it is not published, no record names
        // its files, and the run tells the error.
        {control, "IsLoaded", "missing", 3, {"pkg-control"}, {"pkg-control"}},
        {control, "IsLoaded", "error", 3, {"pkg-control"}, {"pkg-control"}},
    };
    for (const Case& c : cases) {
        const std::string row = c.object + " " + c.operation + " " + c.failure;
        const std::size_t at = sample.find(c.object);
        ASSERT_NE(at, std::string::npos) << row;
        ASSERT_EQ(sample.find(c.object, at + 1), std::string::npos) << row;
        std::string failing = sample;
        failing.insert(at + c.object.size(),
                       " \"fail\": {\"" + c.operation + "\": " + failures.at(c.failure) + "},");
        const fs::path file = folder_ / "failing.json";
        testsupport::WriteFile(file, failing);
        const bool noViewer = c.operation == "GetInstallDirectory";
        const auto elsewhere = [&](const std::string& path) {
            if (noViewer && fs::exists(bin_ / "files" / fs::path(path).filename()))
                return true;
            // The relations a cut package's classes would have written lie in "looseends/".
            return std::any_of(c.cut.begin(), c.cut.end(), [&](const std::string& package) {
                return path.find("pkg" + package + "/") != std::string::npos ||
                       path.starts_with("looseends/");
            });
        };
        fs::remove_all(Site());
        const Outcome run = Hostsim("publish '" + file.string() + "' --root '" + Root().string() +
                                        "' --yes --detail full --diagrams png",
                                    "", elsewhere);
        EXPECT_EQ(run.exitCode, c.exitCode) << row << "\n" << run.output;
        Packages unpublished = all;
        if (fs::exists(Site())) {
            const std::regex packagePage("(logpkg|cpkg|deppkg)(.+)\\.htm");
            for (const auto& entry : fs::recursive_directory_iterator(Site())) {
                std::smatch page;
                const std::string name = entry.path().filename().string();
                if (std::regex_match(name, page, packagePage))
                    unpublished.erase(page[2]);
            }
        }
        EXPECT_EQ(unpublished, c.unpublished) << row;
    }
}

TEST_F(PublishCommand, SettingsNotGivenComeFromTheHostsStore) {
    ASSERT_EQ(Publish("--yes --detail basic --diagrams none").exitCode, 0);
    EXPECT_THAT(ReadFile(SettingsFile()), HasSubstr("\"LevelOfDetail\": \"0\""));
    // At Basic the model's record has no block of external documents.
    fs::remove(Site() / "contents.cnt");
    ASSERT_EQ(Publish("--yes").exitCode, 0);
    EXPECT_EQ(ReadFile(Site() / "contents.cnt").find("\n(\n"), std::string::npos);
    ASSERT_EQ(Publish("--yes --detail full").exitCode, 0);
    EXPECT_THAT(ReadFile(Site() / "contents.cnt"), HasSubstr("\n(\n"));
}

// A run writes only into the folders of the packages it publishes: beside the site's own files, the
// viewer's, the copies of documents and the association pages, nothing but the contents files and
// the documentation of the chosen package's enclosing packages, in their folders, which hold its
// record.
TEST_F(PublishCommand, ARunWritesOnlyIntoTheFoldersOfThePackagesItPublishes) {
    const std::pair<const char*, std::string> chosen[] = {
        {"Component View/Firmware", "componentview/cpkgcpkg-firmware/"},
        {"Logical View/Control", "logicalview/logpkgpkg-control/"},
        {"Logical View/Signalling", "logicalview/logpkgpkg-signalling/"},
        {"Use Case View/Maintenance", "usecaseview/logpkgpkg-maintenance/"},
    };
    for (const auto& [package, folder] : chosen) {
        SCOPED_TRACE(package);
        fs::remove_all(Site());
        const Outcome run =
            Publish(std::string("--yes --detail full --diagrams png --package '") + package + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const auto& entry : fs::recursive_directory_iterator(Site())) {
            if (!entry.is_regular_file())
                continue;
            const std::string path = fs::relative(entry.path(), Site()).generic_string();
            const bool own = path.find('/') == std::string::npos || path.starts_with("webviewer/") ||
                             path.starts_with("documents/") || path.starts_with("looseends/");
            const bool enclosing =
                (entry.path().filename() == "contents.cnt" || entry.path().extension() == ".txt") &&
                folder.starts_with(fs::path(path).parent_path().generic_string() + "/");
            EXPECT_TRUE(own || enclosing || path.starts_with(folder)) << path;
        }
    }
}

// --twice presses Publish again in the same dialog once the first run has ended: each run ends with
// its summary, the second's questions are answered as the first's were, and the exit status is the
// second run's. Two runs write the site of one.
TEST_F(PublishCommand, TwiceInOneDialogPublishesAgain) {
    const std::string options = "--twice --detail basic --diagrams none";
    // Every question answered: both runs publish.
    Outcome run = Publish(options, "y\ny\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(run.output, "\nCreating Directories\n"), 2u) << run.output;
    EXPECT_EQ(count(run.output, "\nPublished "), 2u) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Do you wish to create it? [y/N] y\n"));
    EXPECT_THAT(run.output, HasSubstr("Do you wish to continue? [y/N] y\n"));
    std::map<std::string, std::string> twice;
    for (const auto& entry : fs::recursive_directory_iterator(Site()))
        if (entry.is_regular_file())
            twice[fs::relative(entry.path(), Site()).generic_string()] = ReadFile(entry.path());
    fs::remove_all(Site());
    ASSERT_EQ(Publish("--yes --detail basic --diagrams none").exitCode, 0);
    std::map<std::string, std::string> once;
    for (const auto& entry : fs::recursive_directory_iterator(Site()))
        if (entry.is_regular_file())
            once[fs::relative(entry.path(), Site()).generic_string()] = ReadFile(entry.path());
    EXPECT_TRUE(once == twice) << "two runs in one dialog write another site than one run";

    // The second run's question left without answer: the first run is told, the second decides.
    fs::remove_all(Site());
    run = Publish(options, "y\n");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(count(run.output, "\nPublished "), 1u) << run.output;
    EXPECT_THAT(run.output, HasSubstr("\nhostsim: not published: no answer to \"Do you wish to continue?\""));
    // The first run not published, the second is: the exit status is the second run's.
    fs::remove_all(Site());
    run = Publish(options, "n\ny\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("\nhostsim: the first run: not published: the answer to \"Do you wish to "
                          "create it?\" was No\n"));
}

TEST_F(PublishCommand, NamedPackagesAloneAreTicked) {
    const Outcome run = Publish("--yes --package 'Logical View'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Folders are made for the chosen packages only.
    EXPECT_TRUE(fs::is_directory(Site() / "logicalview"));
    EXPECT_FALSE(fs::exists(Site() / "componentview"));
    EXPECT_FALSE(fs::exists(Site() / "usecaseview"));
}

} // namespace
