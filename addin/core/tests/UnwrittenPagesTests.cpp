// Links to pages the run never wrote: the run's files tell them from the pages linked and the files
// written, and the run's end tells each and takes them out of the pages and contents files it
// wrote, keeping every other link as it stands.
#include "core/UnwrittenPages.h"

#include "core/PageFile.h"
#include "core/WrittenFiles.h"
#include "resources/ResourceIds.h"
#include "testsupport/FakeRunContext.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TextAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::set<std::string> kUnwritten = {"pkg/classgone.htm", "pkg/trngo%.htm", "other/msgm1.htm"};

struct MendCase {
    const char* name;
    const char* folder; // of the page, in the site
    const char* page;
    const char* mended;
};

TEST(UnwrittenPages, LinksToUnwrittenPagesAreTakenOutAndTheRestKept) {
    const MendCase cases[] = {
        {"a link keeps its text", "pkg/",
         "<td><a href=\"classgone.htm\" target=\"contents_frame\">Gone</a>, "
         "<a href=\"classhere.htm\" target=\"contents_frame\">Here</a></td>\n",
         "<td>Gone, <a href=\"classhere.htm\" target=\"contents_frame\">Here</a></td>\n"},
        {"from another folder, in any case", "other/",
         "<a HREF=\"../PKG/classgone.htm\">Gone</a> <A href=\"./msgm1.htm\">m1</A>\n", "Gone m1\n"},
        {"percent-encoded", "pkg/", "<a href=\"trngo%25.htm#top\">go</a>\n", "go\n"},
        {"an area goes with its line", "pkg/",
         "<MAP NAME=\"mymap\">\n<AREA Shape=\"Polygon\" coords = \"1,2,3,4\" HREF=\"classgone.htm\">\n"
         "<AREA Shape=\"Polygon\" coords = \"5,6,7,8\" HREF=\"classhere.htm\">\n</MAP>\n",
         "<MAP NAME=\"mymap\">\n<AREA Shape=\"Polygon\" coords = \"5,6,7,8\" HREF=\"classhere.htm\">\n</MAP>\n"},
        {"an applet's region", "pkg/",
         "<param name=nodes value=\"2,1,2,3,4,classhere.htm;2,5,6,7,8,classgone.htm;1,0,0,a,b.htm;\">\n",
         "<param name=nodes value=\"2,1,2,3,4,classhere.htm;1,0,0,a,b.htm;\">\n"},
        {"URLs, absolute paths and other tags stay", "pkg/",
         "<a href=\"http://example.org/pkg/classgone.htm\">x</a><a href=\"/pkg/classgone.htm\">y</a>"
         "<IMG SRC=\"classgone.htm\"><param name=\"href\" value=\"classgone.htm\">\n",
         "<a href=\"http://example.org/pkg/classgone.htm\">x</a><a href=\"/pkg/classgone.htm\">y</a>"
         "<IMG SRC=\"classgone.htm\"><param name=\"href\" value=\"classgone.htm\">\n"},
        {"a path that leaves the site names no page of it", "",
         "<a href=\"../pkg/classgone.htm\">out</a>\n", "<a href=\"../pkg/classgone.htm\">out</a>\n"},
    };
    for (const MendCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool changed = false;
        EXPECT_EQ(WithoutLinksTo(c.page, c.folder, kUnwritten, changed), c.mended);
        EXPECT_EQ(changed, std::string(c.page) != c.mended);
    }
}

// A page linked and never written is told with the place of its first link; a file the run copied
// counts as written, and so does a file written after its links. Only the files the run wrote
// itself are listed to be mended, each once.
TEST(UnwrittenPages, TheRunsFilesTellPagesLinkedAndNeverWritten) {
    WrittenFiles files;
    ASSERT_NE(files.NoteLinked("pkg/early.htm"), nullptr); // linked before its page is written
    files.NoteWritten("pkg/early.htm");
    files.NoteWritten("pkg/late.htm");
    files.NoteWritten("pkg/late.htm");
    EXPECT_EQ(files.NoteLinked("pkg/late.htm"), nullptr);
    WrittenFiles::Place* from = files.NoteLinked("pkg/never.htm");
    ASSERT_NE(from, nullptr);
    *from = {"/site/pkg/classa.htm", true};
    EXPECT_EQ(files.NoteLinked("pkg/never.htm"), nullptr); // the first link's place stays
    files.NoteCopied("documents/copy.htm");
    EXPECT_EQ(files.NoteLinked("documents/copy.htm"), nullptr);

    const auto unwritten = files.UnwrittenPages();
    ASSERT_EQ(unwritten.size(), 1u);
    EXPECT_EQ(unwritten.at("pkg/never.htm").text, "/site/pkg/classa.htm");
    EXPECT_TRUE(files.WasWritten("pkg/late.htm"));
    EXPECT_TRUE(files.WasWritten("documents/copy.htm"));
    EXPECT_FALSE(files.WasWritten("pkg/never.htm"));
    std::vector<std::string> written;
    files.ForEachWritten([&](std::string_view path) { written.emplace_back(path); });
    EXPECT_EQ(written, (std::vector<std::string>{"pkg/early.htm", "pkg/late.htm"}));
}

// The run's own files lose their links to the unwritten pages, each told once with the file that
// linked it (or the element the run was at, for a link made before its page was opened); a page an
// earlier run left at that path counts for nothing, and a file the run copied (a document) or did
// not write (an earlier run's) is left as it is. A run with nothing to take out tells nothing and
// changes nothing.
TEST(UnwrittenPages, OnlyTheRunsOwnFilesAreMendedAndEachPageIsTold) {
    const testsupport::ScratchFolder site;
    testsupport::FakeRunContext run(site.Folder());
    const std::string page = "<a href=\"classgone.htm\">Gone</a>\n";
    const std::string record = "Gone\nicon.gif\nclassgone.htm\n\n\n\n";
    std::filesystem::create_directories(site / "pkg");
    std::filesystem::create_directories(site / "documents");
    std::ofstream(site / "pkg/classgone.htm") << "the page of an earlier run";
    std::ofstream(site / "pkg/old.htm") << page;
    std::ofstream(site / "documents/guide.htm") << "<a href=\"../pkg/classgone.htm\">Gone</a>\n";
    run.NoteFileWritten((site / "documents/guide.htm").c_str(), true);
    const auto write = [&](const char* name, const std::string& text, bool link) {
        CPageFile file;
        file.Open((site / name).c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(text.data(), static_cast<UINT>(text.size()));
        if (link)
            run.NoteLinked("pkg/classgone.htm");
        file.Close();
    };
    write("pkg/classa.htm", page, false);
    write("pkg/contents.cnt", record, false);
    TakeOutLinksToUnwrittenPages(run, true);
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/classa.htm"), page);
    EXPECT_THAT(run.ModelErrors(), ::testing::IsEmpty());

    write("pkg/classb.htm", page, true);
    write("pkg/classc.htm", page, true);
    run.SetStatusForElement(IDS_CLASS, "Lamp", FALSE);
    run.NoteLinked("pkg/classlost.htm");
    TakeOutLinksToUnwrittenPages(run, true);
    for (const char* mended : {"pkg/classa.htm", "pkg/classb.htm", "pkg/classc.htm"})
        EXPECT_EQ(testsupport::ReadFile(site / mended), "Gone\n") << mended;
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/contents.cnt"), "Gone\nicon.gif\n\n\n\n\n");
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/old.htm"), page);
    EXPECT_EQ(testsupport::ReadFile(site / "documents/guide.htm"),
              "<a href=\"../pkg/classgone.htm\">Gone</a>\n");
    EXPECT_THAT(run.ModelErrors(),
                ::testing::ElementsAre(
                    CString("The page \"pkg/classgone.htm\" is linked from the file \"pkg/classb.htm\", but "
                            "the run did not write it; the links to it are taken out."),
                    CString("The page \"pkg/classlost.htm\" is linked from the Class \"Lamp\", but the run "
                            "did not write it; the links to it are taken out.")));
}

// A run that stopped takes its links to the pages it never reached out all the same, and tells none
// of them: the stop was told.
TEST(UnwrittenPages, AStoppedRunTakesTheLinksOutWithoutTellingEachPage) {
    const testsupport::ScratchFolder site;
    testsupport::FakeRunContext run(site.Folder());
    std::filesystem::create_directories(site / "pkg");
    CPageFile file;
    file.Open((site / "pkg/classa.htm").c_str(), CFile::modeCreate | CFile::modeWrite);
    const std::string page = "<a href=\"classlater.htm\">Later</a>\n";
    file.Write(page.data(), static_cast<UINT>(page.size()));
    run.NoteLinked("pkg/classlater.htm");
    file.Close();
    TakeOutLinksToUnwrittenPages(run, false);
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/classa.htm"), "Later\n");
    EXPECT_THAT(run.ModelErrors(), ::testing::IsEmpty());
}

} // namespace
