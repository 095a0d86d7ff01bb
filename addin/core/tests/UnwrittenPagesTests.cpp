// Links to pages the run never wrote: the site map tells them from the pages linked and the files
// written, and the run's end takes them out of the pages and contents files it wrote, keeping every
// other link as it stands.
#include "core/UnwrittenPages.h"

#include "core/PageFile.h"
#include "core/SiteMap.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TextAids.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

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

TEST(UnwrittenPages, TheMapTellsPagesLinkedAndNeverWritten) {
    const testsupport::ScratchFolder site;
    std::ofstream(site / "copy.htm") << "a document's copy";
    SiteMap map;
    map.NoteLinked("pkg/early.htm"); // linked before its page is written
    map.NoteWritten("pkg/early.htm");
    map.NoteWritten("pkg/late.htm");
    map.NoteLinked("pkg/late.htm");
    map.NoteLinked("pkg/never.htm");
    map.NoteLinked("copy.htm"); // in the folder, not written by the run
    EXPECT_EQ(map.UnwrittenPages(site.Folder().c_str()), std::set<std::string>{"pkg/never.htm"});
    EXPECT_TRUE(map.WasWritten("pkg/late.htm"));
    EXPECT_FALSE(map.WasWritten("pkg/never.htm"));
}

// The files of the run lose their links to the unwritten page; a file the run did not write (an
// earlier run's) is left as it is, and so is a run with nothing to take out.
TEST(UnwrittenPages, OnlyTheRunsOwnFilesAreMended) {
    const testsupport::ScratchFolder site;
    std::filesystem::create_directories(site / "pkg");
    const std::string page = "<a href=\"classgone.htm\">Gone</a>\n";
    const std::string record = "Gone\nicon.gif\nclassgone.htm\n\n\n\n";
    std::ofstream(site / "pkg/classa.htm") << page;
    std::ofstream(site / "pkg/old.htm") << page;
    std::ofstream(site / "pkg/contents.cnt") << record;
    SiteMap map;
    for (const char* written : {"pkg/classa.htm", "pkg/contents.cnt"})
        map.NoteWritten(written);
    TakeOutLinksToUnwrittenPages(site.Folder().c_str(), map);
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/classa.htm"), page);

    map.NoteLinked("pkg/classgone.htm");
    TakeOutLinksToUnwrittenPages(site.Folder().c_str(), map);
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/classa.htm"), "Gone\n");
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/old.htm"), page);
    EXPECT_EQ(testsupport::ReadFile(site / "pkg/contents.cnt"), "Gone\nicon.gif\n\n\n\n\n");
}

} // namespace
