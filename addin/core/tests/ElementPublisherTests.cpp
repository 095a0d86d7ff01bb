/*
 * Checks how a publisher, made from a model element and a site folder, tracks its element and
 * turns names into paths: selection state, page stem, relative and full output paths, folders,
 * page files and names cut to fit one path level. The fixture gives each of its tests a scratch
 * folder, a run that writes there and a tiny model with one element to publish. A publisher keeps
 * the run in force at its construction, so a test that wants another output folder makes that run
 * before the publisher. The PathNameOf tests call a static function and use no fixture.
 */
#include "core/ElementPublisher.h"

#include "core/PageFile.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The order of the members matters, because they are initialised as declared: run takes its folder
// from scratch, and element is looked up in the host that the constructor's initialiser list has
// just set.
class ElementPublisherTest : public ::testing::Test {
protected:
    ElementPublisherTest() : host(TinyModel()) {}

    ScratchFolder scratch;
    FakeRunContext run{scratch.Folder()};
    std::unique_ptr<simhost::Host> host;
    LPDISPATCH element = host->Find("class");
};

TEST_F(ElementPublisherTest, HoldsOneReferenceToItsElementForItsLife) {
    // The host may already count other references, so the test compares against this starting
    // count and not against zero.
    const ULONG before = host->LiveReferences();
    {
        // The inner block ends the publisher's life, so that the last check sees the count after
        // its destructor.
        FolderPublisher publisher(element, "");
        EXPECT_EQ(host->LiveReferences(), before + 1);
        EXPECT_EQ(publisher.GetElement(), element);
    }
    EXPECT_EQ(host->LiveReferences(), before);
}

TEST_F(ElementPublisherTest, StartsEmptyAndUnselectedWithTheRunsDialog) {
    FolderPublisher publisher(element, "");
    EXPECT_TRUE(publisher.GetName().IsEmpty());
    EXPECT_TRUE(publisher.GetUniqueName().IsEmpty());
    EXPECT_TRUE(publisher.GetFileBase().IsEmpty());
    EXPECT_EQ(publisher.GetPublishState(), Unselected);
    EXPECT_EQ(publisher.GetStepCount(), 0);
    // The run is the one in force when the publisher was made, not a later one.
    FakeRunContext later(scratch.Folder() + "later/");
    // Had the publisher looked up the run on each call, the result would lie under "later/".
    EXPECT_EQ(publisher.FullOutputPath("page.htm"), CString((scratch.Folder() + "page.htm").c_str()));
}

// A publisher of the package tree lives through several runs: each run's map names its page, and
// knows the element whose page it is.
TEST_F(ElementPublisherTest, EachRunsMapNamesThePageStem) {
    class StemPublisher : public FolderPublisher {
    public:
        // The stem joins the folder, the file base and the unique name in lower case: "pkg/" +
        // "class" + "Motor" gives "pkg/classmotor".
        explicit StemPublisher(LPDISPATCH element) : FolderPublisher(element, "pkg/") {
            m_uniqueName = "Motor";
            SetFileBase("class");
        }
    };
    StemPublisher publisher(element);
    // The call does more than return text: it also enters the page in the run's map, which the
    // lookup below relies on.
    const CString stem = publisher.GetPageStem();
    EXPECT_EQ(stem, "pkg/classmotor");
    const std::string page(stem + ".htm");
    // A lambda, so that each call asks the run afresh; the same question is put before and after
    // the new run starts.
    const auto elementsOfPage = [&] { return run.Site().ElementsOfPages({page}); };
    EXPECT_EQ(elementsOfPage().at(page), element);
    run.StartAnotherRun();
    EXPECT_THAT(elementsOfPage(), ::testing::IsEmpty());
    // Asking for the stem again is what enters the page in the new run's map; without this call
    // the next lookup would find nothing.
    EXPECT_EQ(publisher.GetPageStem(), stem);
    EXPECT_EQ(elementsOfPage().at(page), element);
}

TEST_F(ElementPublisherTest, IsPublishedOnlyWhenSelectedOrSelectedPartly) {
    FolderPublisher publisher(element, "");
    const std::pair<SelectionState, BOOL> cases[] = {
        {Unselected, FALSE}, {Selected, TRUE}, {SelectedPartly, TRUE}, {UnselectedPartly, FALSE}};
    for (const auto& [state, published] : cases) {
        publisher.SetPublishState(state);
        EXPECT_EQ(publisher.GetPublishState(), state);
        EXPECT_EQ(publisher.IsPublished(), published) << "state " << state;
    }
}

TEST_F(ElementPublisherTest, RelativePathBetweenSitePaths) {
    struct Case {
        const char* target;
        const char* base;
        const char* expected;
    };
    // Leading folders shared with the base drop out, and each base level left over becomes one
    // "../": "other/page.htm" shares nothing with "root/logpkg1/", so it climbs two. Whole levels
    // are compared, not characters, which keeps "rootx/" apart from "root/". Case and the kind of
    // slash do not count, and the result is in lower case with forward slashes.
    const Case cases[] = {
        {"root/logpkg1/class7.htm", "root/logpkg1/", "class7.htm"},
        {"root/x.htm", "root/logpkg1/", "../x.htm"},
        {"root/logpkg1/logpkg2/", "root/logpkg1/", "logpkg2/"},
        {"root/logpkg1/", "root/logpkg1/", ""},
        {"root/logpkg1/class7.htm", "", "root/logpkg1/class7.htm"},
        {"other/page.htm", "root/logpkg1/", "../../other/page.htm"},
        {"Root\\LogPkg1\\Class7.HTM", "ROOT/", "logpkg1/class7.htm"},
        {"rootx/page.htm", "root/", "../rootx/page.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementPublisher::RelativePath(c.target, c.base), c.expected)
            << c.target << " from " << c.base;
}

TEST_F(ElementPublisherTest, ParentFolderDropsTheLastLevel) {
    // The parent keeps its closing slash, and a top-level folder has the same empty parent as the
    // site's root.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b/c/", "a/b/"}, {"a/", ""}, {"", ""}, {"logicalview/logpkg7/", "logicalview/"}};
    for (const auto& [folder, parent] : cases)
        EXPECT_EQ(FolderPublisher(element, folder).GetParentFolder(), parent) << folder;
}

TEST_F(ElementPublisherTest, PrependFolderNormalisesTheLevel) {
    struct Case {
        const char* folder;
        const char* text;
        const char* expected;
    };
    // Spaces go, letters become lower case, backslashes turn into slashes, and one slash closes
    // the added level whether or not the text had its own. An empty text still adds that slash.
    const Case cases[] = {
        {"logpkg5/", "My Package", "mypackage/logpkg5/"},
        {"logpkg5/", "Top\\Sub/", "top/sub/logpkg5/"},
        {"", "Logical  View", "logicalview/"},
        {"logpkg5/", "", "/logpkg5/"},
    };
    for (const Case& c : cases) {
        FolderPublisher publisher(element, c.folder);
        publisher.PrependFolder(c.text);
        EXPECT_EQ(publisher.GetFolder(), c.expected) << c.text;
    }
}

TEST_F(ElementPublisherTest, FullOutputPathLowerCasesTheSitePathAndCreatesItsFolders) {
    FolderPublisher publisher(element, "");
    EXPECT_EQ(publisher.FullOutputPath("Logpkg1\\Class2.htm"),
              CString((scratch.Folder() + "logpkg1/class2.htm").c_str()));
    EXPECT_TRUE(fs::is_directory(scratch / "logpkg1"));
    // Only the folders are made; the file itself waits until a page is opened.
    EXPECT_FALSE(fs::exists(scratch / "logpkg1/class2.htm"));
}

TEST_F(ElementPublisherTest, FullOutputPathKeepsTheCaseOfTheOutputFolder) {
    fs::create_directory(scratch / "My Site");
    // Made before the publisher, which would otherwise take the fixture's run and its folder.
    FakeRunContext siteRun(scratch.Folder() + "My Site/");
    FolderPublisher publisher(element, "");
    const std::string expected = scratch.Folder() + "My Site/logpkg1/class2.htm";

    EXPECT_EQ(publisher.FullOutputPath("LogPkg1/Class2.htm"), CString(expected.c_str()));
    // A full path under the output folder is taken as the site path it holds.
    EXPECT_EQ(publisher.FullOutputPath((scratch.Folder() + "My Site/LogPkg1/Class2.htm").c_str()),
              CString(expected.c_str()));
    EXPECT_TRUE(fs::is_directory(scratch / "My Site/logpkg1"));
    // Lower-casing the whole path, not just the part below the output folder, would have made this
    // second folder.
    EXPECT_FALSE(fs::exists(scratch / "my site"));

    CPageFile file;
    publisher.OpenPageFile(file, "LogPkg1/Class2.htm", FALSE);
    ElementPublisher::WriteLine(file, "page");
    file.Close();
    EXPECT_EQ(ReadFile(expected), "page\n");
}

// A page replaces the earlier file at once; a file the run extends begins anew beside the earlier
// one, is extended there, and takes its place at the run's end.
TEST_F(ElementPublisherTest, OpenPageFileReplacesOrExtends) {
    FolderPublisher publisher(element, "pkg/");
    for (const BOOL append : {FALSE, TRUE}) {
        WriteFile(scratch / "old.txt", "old\n");
        CPageFile file;
        // The file is opened twice in one run. Without append the second opening discards "new";
        // with it "more" follows "new", but the old text stays in place until the commit.
        for (const char* line : {"new", "more"}) {
            EXPECT_TRUE(publisher.OpenPageFile(file, "old.txt", append));
            ElementPublisher::WriteLine(file, line);
            file.Close();
        }
        EXPECT_EQ(ReadFile(scratch / "old.txt"), append ? "old\n" : "more\n");
        CPageFile::CommitExtendedFiles(TRUE);
        EXPECT_EQ(ReadFile(scratch / "old.txt"), append ? "new\nmore\n" : "more\n");
    }
}

// The contents files an earlier run left in the folders stay: each gives way only to the one this
// run writes in its place.
TEST_F(ElementPublisherTest, CreateFoldersMakesEveryLevelAndKeepsTheEarlierContentsFiles) {
    fs::create_directories(scratch / "a/b");
    WriteFile(scratch / "a/contents.cnt", "stale\n");
    WriteFile(scratch / "a/b/contents.cnt", "stale\n");
    WriteFile(scratch / "a/page.htm", "kept\n");
    WriteFile(scratch / "contents.cnt", "not a level of the folder\n");

    // Both levels exist already here, while the next call has to make both.
    FolderPublisher(element, "a/b/").CreateFolders();
    FolderPublisher(element, "x/y/").CreateFolders();

    EXPECT_TRUE(fs::is_directory(scratch / "a/b"));
    EXPECT_EQ(ReadFile(scratch / "a/contents.cnt"), "stale\n");
    EXPECT_EQ(ReadFile(scratch / "a/b/contents.cnt"), "stale\n");
    EXPECT_TRUE(fs::exists(scratch / "a/page.htm"));
    EXPECT_TRUE(fs::exists(scratch / "contents.cnt"));
    EXPECT_TRUE(fs::is_directory(scratch / "x/y"));
}

TEST(PathNameOf, ReplacesWhatWouldChangeThePath) {
    // Each separator or control character becomes one underscore, so "\r\n" gives two. Dots matter
    // only where they could name a folder: ".." is replaced, but "../../x" keeps its dots, since
    // without slashes it is a single harmless level. Empty or blank text becomes "_", so that a
    // level never vanishes from the path. The length given with "a\0b" keeps the text from ending
    // at the null.
    const std::pair<CString, const char*> cases[] = {
        {"Logical View", "Logical View"},
        {"3A1F2B0C", "3A1F2B0C"},
        {"a.b..c", "a.b..c"},
        {"...", "..."},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"/etc", "_etc"},
        {"../../x", ".._.._x"},
        {".", "_"},
        {"..", "__"},
        {" . . ", " _ _ "},
        {"", "_"},
        {"  ", "_"},
        {CString("a\0b", 3), "a_b"},
        // Line ends and other control characters: a contents file holds one path to a line.
        {"View\r\nline\nmore\r", "View__line_more_"},
        {"a\tb\x01\x1b\x7f", "a_b__\x7f"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ElementPublisher::PathNameOf(text), expected) << text;
}

// A name too long for one level of a path is cut at a character's start; the hash of the whole
// text keeps names apart that differ only after the cut.
TEST(PathNameOf, CutsNamesTooLongForOneLevel) {
    // 200 bytes is the longest name left as it is.
    const CString exact(std::string(200, 'x').c_str());
    EXPECT_EQ(ElementPublisher::PathNameOf(exact), exact);
    const CString longer(std::string(10000, 'x').c_str());
    const CString cut = ElementPublisher::PathNameOf(longer);
    // A cut name fills the limit exactly: 183 bytes of text, "~" and 16 more that tell it apart.
    EXPECT_EQ(cut.GetLength(), 200);
    EXPECT_EQ(std::string(cut.Left(184)), std::string(183, 'x') + "~");
    EXPECT_NE(ElementPublisher::PathNameOf(longer + "y"), cut);
    // A two-byte character across the cut is left out whole.
    const CString wide((std::string(182, 'x') + "\xc3\xa9" + std::string(20, 'x')).c_str());
    // The text is 204 bytes long, and the two-byte character takes bytes 183 and 184. A cut after
    // 183 would split it, so the text stops at 182 and "~" moves forward by one.
    EXPECT_EQ(std::string(ElementPublisher::PathNameOf(wide).Left(183)), std::string(182, 'x') + "~");
    EXPECT_EQ(std::string(ElementPublisher::PathNameOf(longer + "/").Left(183)), std::string(183, 'x'));
}

} // namespace
