// File documents of a model published as a user publishes them: whatever a document's path names,
// the run ends, says what it could not copy, and leaves a site whose every document link leads to
// the right copy inside the site.
#include "HostsimTest.h"

#include "testsupport/Programs.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"
#include "testsupport/TextAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::Lower;
using testsupport::Quoted;

// A folder "models" with the model file and its documents below "docs", a folder "outside" beside
// it, and the site in "out".
class PublishedDocuments : public hostsimtest::HostsimTest {
protected:
    void SetUp() override {
        HostsimTest::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_directories(Models() / "docs");
        fs::create_directories(scratch_ / "outside");
        WriteFile(Models() / "docs/spec.txt", "spec");
        WriteFile(Models() / "docs/Guide.txt", "upper");
        WriteFile(Models() / "docs/guide.txt", "lower");
        WriteFile(scratch_ / "outside/Notes.txt", "notes");
        ASSERT_EQ(::mkfifo((Models() / "docs/pipe").c_str(), 0600), 0);
    }
    fs::path Models() const { return scratch_ / "models"; }
    fs::path Site() const { return scratch_ / "out"; }

    struct Outcome {
        int exitCode;
        std::string output;
        testsupport::SiteCheck check;
    };
    // Publishes the logical view of the minimal model, its class holding file documents of these paths (as
    // the model file gives them: a relative path lies in the model's folder) and its model file named
    // "junction.model" in the model's folder, into a fresh site or into the site already there.
    Outcome Publish(const std::vector<std::string>& paths, bool freshSite = true) const {
        std::string documents;
        for (const std::string& path : paths)
            documents += std::string(documents.empty() ? "" : ", ") +
                         R"({"type": "ExternalDocument", "IsUrl": false, "GetPath": )" + Quoted(path) + "}";
        std::string model = ReadFile(testsupport::SourceTreeRoot() / "host/models/minimal.json");
        Replace(model, R"("GetName": "Lamp")",
                R"("GetName": "Lamp", "GetExternalDocuments": [)" + documents + "]");
        Replace(model, R"("GetName": "Minimal")", R"("GetName": "Minimal", "GetFileName": "junction.model")");
        WriteFile(Models() / "model.json", model);
        if (freshSite)
            fs::remove_all(Site());
        testsupport::ProgramOptions options;
        options.withErrors = true;
        const testsupport::ProgramRun run = testsupport::RunProgram(
            HostsimPath(),
            {"publish", (Models() / "model.json").string(), "--root", (Site() / "index.html").string(),
             "--detail", "intermediate", "--diagrams", "none", "--package", "Logical View", "--yes"},
            options);
        return {run.status, run.output, testsupport::CheckSite(Site())};
    }

    // Every file below the site's "documents/" with what it holds.
    std::map<std::string, std::string> Copies() const {
        std::map<std::string, std::string> copies;
        if (!fs::exists(Site() / "documents"))
            return copies;
        for (const auto& entry : fs::recursive_directory_iterator(Site() / "documents"))
            if (!entry.is_directory())
                copies[fs::relative(entry.path(), Site()).generic_string()] = ReadFile(entry.path());
        return copies;
    }
    // The page that shows the class's documents.
    std::string ClassPage() const { return ReadFile(Site() / "logicalview/classcls-lamp.htm"); }
    // The site path of a file's copy by its whole real path, below "documents/".
    std::string Mirrored(const fs::path& file) const { return Lower("documents" + file.string()); }

    static void Replace(std::string& text, const std::string& what, const std::string& with) {
        const std::size_t at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        text.replace(at, what.size(), with);
    }
};

TEST_F(PublishedDocuments, EveryPathLeadsToItsCopyOrIsToldAndShownUnlinked) {
    const std::string notRegular = " could not be read: not a regular file.";
    const std::string docs = (Models() / "docs").string();
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        int exitCode;
        std::vector<std::string> told;                  // lines of the run's output
        std::map<std::string, std::string> copies;      // every copy in the site, with what it holds
        std::map<std::string, std::string> linked;      // labels on the class page with their copies
        std::vector<std::string> shownUnlinked;         // labels without a link
    };
    const Case cases[] = {
        {"in the model's folder",
         {"docs/spec.txt"},
         0,
         {},
         {{"documents/docs/spec.txt", "spec"}},
         {{"spec.txt", "documents/docs/spec.txt"}},
         {}},
        {"outside the model's folder",
         {(scratch_ / "outside/Notes.txt").string()},
         0,
         {},
         {{Mirrored(scratch_ / "outside/notes.txt"), "notes"}},
         {{"Notes.txt", Mirrored(scratch_ / "outside/notes.txt")}},
         {}},
        {"through \"..\" into the model's folder",
         {"docs/../docs/spec.txt"},
         0,
         {},
         {{"documents/docs/spec.txt", "spec"}},
         {{"spec.txt", "documents/docs/spec.txt"}},
         {}},
        {"through \"..\" out of the model's folder",
         {"../outside/Notes.txt"},
         0,
         {},
         {{Mirrored(scratch_ / "outside/notes.txt"), "notes"}},
         {{"Notes.txt", Mirrored(scratch_ / "outside/notes.txt")}},
         {}},
        {"case twins",
         {"docs/Guide.txt", "docs/guide.txt"},
         0,
         {},
         {{"documents/docs/guide.txt", "upper"}, {"documents/~2/docs/guide.txt", "lower"}},
         {{"Guide.txt", "documents/docs/guide.txt"}, {"guide.txt", "documents/~2/docs/guide.txt"}},
         {}},
        {"a named pipe",
         {"docs/pipe"},
         3,
         {"Publishing HTML: The document " + docs + "/pipe" + notRegular},
         {},
         {},
         {"pipe"}},
        {"a device",
         {"/dev/zero"},
         3,
         {"Publishing HTML: The document /dev/zero" + notRegular},
         {},
         {},
         {"zero"}},
        {"a folder after a file in it",
         {"docs/spec.txt", "docs"},
         3,
         {"Publishing HTML: The document " + docs + notRegular},
         {{"documents/docs/spec.txt", "spec"}},
         {{"spec.txt", "documents/docs/spec.txt"}},
         {"docs"}},
        {"a missing file",
         {"docs/gone.txt"},
         3,
         {"Publishing HTML: The document " + docs +
          "/gone.txt could not be read: No such file or directory."},
         {},
         {},
         {"gone.txt"}},
        {"an empty path", {""}, 0, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Publish(c.paths);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& line : c.told)
            EXPECT_THAT(run.output, HasSubstr("\n" + line + "\n"));
        if (c.told.empty()) {
            EXPECT_THAT(run.output, Not(HasSubstr("could not be read")));
        }
        EXPECT_THAT(run.check.faults, IsEmpty());
        // No document link leads to the publisher's own disk.
        EXPECT_THAT(run.check.outside, IsEmpty());
        EXPECT_EQ(Copies(), c.copies);
        const std::string page = ClassPage();
        const std::string contents = ReadFile(Site() / "logicalview/contents.cnt");
        for (const auto& [label, copy] : c.linked) {
            EXPECT_THAT(page, HasSubstr("<a href=\"../" + copy + "\">" + label + "</a>"));
            EXPECT_THAT(contents, HasSubstr("\n" + label + "\n../webviewer/doc.gif\n../" + copy + "\n"));
        }
        for (const std::string& label : c.shownUnlinked) {
            EXPECT_THAT(page, HasSubstr(">" + label + "</font>"));
            EXPECT_THAT(page, Not(HasSubstr(">" + label + "</a>")));
            EXPECT_THAT(contents, HasSubstr("\n" + label + "\n../webviewer/doc.gif\n\n"));
        }
        if (c.linked.empty() && c.shownUnlinked.empty()) {
            EXPECT_THAT(page, Not(HasSubstr("External&nbsp;Documents")));
        }
    }
}

// A republish into the same site links every document to its own file's copy, whatever the
// earlier run left at the copy's place: the copies of case twins met in the other order trade
// places, and a symbolic link planted at a copy's place is replaced, its target left alone.
TEST_F(PublishedDocuments, ARepublishLinksEachDocumentToItsOwnFile) {
    ASSERT_EQ(Publish({"docs/Guide.txt", "docs/guide.txt", "docs/spec.txt"}).exitCode, 0);
    fs::remove(Site() / "documents/docs/spec.txt");
    fs::create_symlink(scratch_ / "outside/Notes.txt", Site() / "documents/docs/spec.txt");

    const Outcome run = Publish({"docs/guide.txt", "docs/Guide.txt", "docs/spec.txt"}, false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_THAT(run.check.faults, IsEmpty());
    EXPECT_THAT(run.check.outside, IsEmpty());
    const std::map<std::string, std::string> copies = {{"documents/docs/guide.txt", "lower"},
                                                        {"documents/~2/docs/guide.txt", "upper"},
                                                        {"documents/docs/spec.txt", "spec"}};
    EXPECT_EQ(Copies(), copies);
    EXPECT_FALSE(fs::is_symlink(Site() / "documents/docs/spec.txt"));
    EXPECT_EQ(ReadFile(scratch_ / "outside/Notes.txt"), "notes");
    const std::string page = ClassPage();
    EXPECT_THAT(page, HasSubstr("<a href=\"../documents/docs/guide.txt\">guide.txt</a>"));
    EXPECT_THAT(page, HasSubstr("<a href=\"../documents/~2/docs/guide.txt\">Guide.txt</a>"));
    EXPECT_THAT(page, HasSubstr("<a href=\"../documents/docs/spec.txt\">spec.txt</a>"));
}

// Copies keep their file names, whatever characters they hold; their links name them in the
// encoded form a browser and a web server read back to the file.
TEST_F(PublishedDocuments, AnyFileNameIsCopiedAndLinked) {
    const std::vector<std::string> names = {"a#b.txt", "Pct%41.txt", "Why?.txt", "a;b.txt", "Open Close.txt"};
    std::vector<std::string> paths;
    std::map<std::string, std::string> copies;
    for (const std::string& name : names) {
        WriteFile(Models() / "docs" / name, name);
        paths.push_back("docs/" + name);
        copies["documents/docs/" + Lower(name)] = name;
    }
    const Outcome run = Publish(paths);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Copies(), copies);
    // Site links are encoded by the site's one link helper.
    EXPECT_NE(ClassPage().find("a%23b.txt"), std::string::npos);
    EXPECT_THAT(run.check.faults, IsEmpty());
    EXPECT_THAT(run.check.outside, IsEmpty());
}

} // namespace
