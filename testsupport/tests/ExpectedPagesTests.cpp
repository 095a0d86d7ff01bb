// The pages a model asks for, told from the model file, and a small site matched against them: each
// expected page needs a page of its own that shows it, in the site's character set.
#include "testsupport/ExpectedPages.h"
#include "testsupport/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// A root package with twin classes, a class whose name holds a NUL, a capsule listed among the
// classes too, a class diagram that shows a class no package lists, and a package the host has not
// loaded.
const char kModel[] = R"({"application": {"type": "Application",
  "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
    "GetFirstRootLogicalPackage": {"id": "pkg", "type": "LogicalPackage", "GetName": "Logical View",
      "IsLoaded": true,
      "GetClasses": [{"id": "a", "type": "Class", "GetName": "Lamp"}, {"id": "b", "type": "Class", "GetName": "Lamp"},
                     "cap", {"id": "c", "type": "Class", "GetName": "Pole\u0000Top"}],
      "GetCapsules": [{"id": "cap", "type": "Capsule", "GetName": "\u0152uvre", "GetStereotype": "controller"}],
      "GetClassDiagrams": [{"id": "cd", "type": "ClassDiagram", "GetName": "Main",
        "GetItemViews": [{"type": "ItemView", "GetModelElement": "hidden"}, {"type": "ItemView", "GetModelElement": "a"}]}],
      "GetSubPackages": [{"id": "off", "type": "LogicalPackage", "GetName": "Off", "IsLoaded": false,
        "GetClasses": [{"id": "gone", "type": "Class", "GetName": "Gone"}]}]},
    "GetAllClasses": ["a", "b", "c", {"id": "hidden", "type": "Class", "GetName": "Hidden", "GetParentPackage": "pkg"}]}}})";

using Files = std::map<std::string, std::string>;

// Wraps a heading in the bold Verdana paragraph the site's pages carry. The text goes in as it
// stands, so callers write "&nbsp;" for blanks and the bytes of the site's character set
// themselves. An empty heading still gives the bold element, with nothing inside it.
std::string Page(const std::string& heading) {
    return "<html>\n<p><font FACE=\"Verdana\" SIZE=3><b>" + heading + "</b></font></p>\n</html>\n";
}

// The site of the model, published with pictures, in ISO-8859-15.
Files Site() {
    return {
        {"proj.htm",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">\n" + Page("Model")},
        {"logicalview/p.htm", Page("Package&nbsp;Logical&nbsp;View")},
        {"logicalview/a.htm", Page("Class&nbsp;Lamp&nbsp;{C++} ")},
        {"logicalview/b.htm", Page("Class&nbsp;Lamp&nbsp;{C++} ")},
        {"logicalview/c.htm", Page("Class&nbsp;Pole?Top&nbsp;{C++} ")},
        {"logicalview/cap.htm", Page("controller&nbsp;\xBCuvre&nbsp;{C++} Derived&nbsp;From ")},
        {"logicalview/cd.htm", Page("Class&nbsp;Diagram:&nbsp;Logical&nbsp;View&nbsp;/&nbsp;Main")},
        {"contents.cnt", "View documentation\nLogical View\ni.gif\nlogicalview/p.htm\n\n\n\n"},
        {"logicalview/contents.cnt", "Lamp\ni.gif\na.htm\n\n\n\nLamp\ni.gif\nb.htm\n\n\n\n"
                                     "Pole?Top\ni.gif\nc.htm\n\n\n\n\xBCuvre\ni.gif\ncap.htm\n\n\n\n"
                                     "Main\ni.gif\ncd.htm\n\n\n\n"},
    };
}

TEST(ExpectedPages, TheModelsListsTellThePages) {
    const testsupport::ModelPages pictures = testsupport::PagesOfModel(kModel, true);
    std::vector<std::string> told;
    for (const testsupport::ExpectedPage& page : pictures.pages)
        told.push_back(testsupport::Described(page));
    EXPECT_THAT(told, ElementsAre("the LogicalPackage \"Logical View\" (pkg)", "the Class \"Lamp\" (a)",
                                  "the Class \"Lamp\" (b)", "the Class \"Pole\\u0000Top\" (c)",
                                  "the Capsule \"Œuvre\" (cap)", "the ClassDiagram \"Main\" (cd)"));
    // The diagram views two classes, hidden and a. Only hidden counts as unlisted, because a
    // stands in the GetClasses of pkg while hidden appears only in GetAllClasses.
    ASSERT_EQ(pictures.linkedUnlisted.size(), 1u);
    EXPECT_EQ(pictures.linkedUnlisted[0].id, "hidden");
    EXPECT_EQ(pictures.linkedUnlisted[0].diagram, "Main");
    // An entry pairs an element's id with the name of a list read from it. For the unloaded
    // package the subpackages are read but the classes are not, which is why neither "Off" nor
    // "Gone" is among the pages expected above.
    EXPECT_TRUE(pictures.readLists.count({"pkg", "GetClasses"}));
    EXPECT_TRUE(pictures.readLists.count({"off", "GetSubPackages"}));
    EXPECT_FALSE(pictures.readLists.count({"off", "GetClasses"}));
    // Without pictures no diagram is published, and none links.
    const testsupport::ModelPages none = testsupport::PagesOfModel(kModel, false);
    // The one page fewer is that of the diagram cd: six pages with pictures, five without. Its
    // view was the only thing that linked hidden, so that list empties too.
    EXPECT_EQ(none.pages.size(), pictures.pages.size() - 1);
    EXPECT_THAT(none.linkedUnlisted, IsEmpty());
}

// Pages and contents records are compared apart: a page can be matched by its heading while its
// record is missing, and the other way round. The record case leaves out the second "Lamp" record
// and still expects only the capsule to be named, so one label serves both twins there.
TEST(ExpectedPages, EachPageIsMatchedByWhatItShows) {
    struct Case {
        const char* name;
        Files changes; // over the site; an empty text removes the file
        std::vector<std::string> missing;
        std::vector<std::string> missingRecords;
    };
    const Case cases[] = {
        {"the whole site", {}, {}, {}},
        {"twins need a page each", {{"logicalview/b.htm", ""}}, {"the Class \"Lamp\" (b)"}, {}},
        {"a page's path tells nothing",
         {{"logicalview/b.htm", ""}, {"x/y/z.htm", Page("Class&nbsp;Lamp")}},
         {},
         {}},
        {"a letter the character set has, shown as '?'",
         {{"logicalview/cap.htm", Page("controller&nbsp;?uvre&nbsp;{C++} ")}},
         {"the Capsule \"Œuvre\" (cap)"},
         {}},
        {"a heading cut at the NUL",
         {{"logicalview/c.htm", Page("Class&nbsp;Pole")}},
         {"the Class \"Pole\\u0000Top\" (c)"},
         {}},
        {"a diagram of another kind",
         {{"logicalview/cd.htm", Page("State&nbsp;Diagram:&nbsp;X&nbsp;/&nbsp;Main")}},
         {"the ClassDiagram \"Main\" (cd)"},
         {}},
        {"another element's page",
         {{"logicalview/p.htm", Page("Package&nbsp;Logical&nbsp;View&nbsp;2")}},
         {"the LogicalPackage \"Logical View\" (pkg)"},
         {}},
        {"a record in another character set",
         {{"logicalview/contents.cnt", "Lamp\ni.gif\na.htm\n\n\n\nPole?Top\ni.gif\nc.htm\n\n\n\n"
                                       "\xC5\x92uvre\ni.gif\ncap.htm\n\n\n\nMain\ni.gif\ncd.htm\n\n\n\n"}},
         {},
         {"the Capsule \"Œuvre\" (cap)"}},
    };
    // The model is the same in all cases, so its pages are told once and only the site changes.
    const testsupport::ModelPages pages = testsupport::PagesOfModel(kModel, true);
    testsupport::ScratchFolder scratch;
    for (const Case& c : cases) {
        // The case's name is also its folder's name. Names must differ, or files of one case would
        // stay in the folder of the next and could be matched there.
        const fs::path site = scratch / c.name;
        Files files = Site();
        // Assigning replaces a file of the site or adds one, such as x/y/z.htm. A removal is only
        // marked here by the empty text, and the loop below acts on it.
        for (const auto& [path, text] : c.changes)
            files[path] = text;
        for (const auto& [path, text] : files) {
            if (text.empty())
                continue;
            fs::create_directories((site / path).parent_path());
            testsupport::WriteFile(site / path, text);
        }
        const testsupport::PageMatch match = testsupport::MatchPages(pages, site);
        std::vector<std::string> missing, missingRecords;
        for (const testsupport::ExpectedPage* page : match.missing)
            missing.push_back(testsupport::Described(*page));
        for (const testsupport::ExpectedPage* page : match.missingRecords)
            missingRecords.push_back(testsupport::Described(*page));
        EXPECT_EQ(missing, c.missing) << c.name;
        EXPECT_EQ(missingRecords, c.missingRecords) << c.name;
        // Each expected page must be either matched or missing: with b.htm removed, one of the six
        // is missing and five are matched.
        EXPECT_EQ(match.matched.size(), pages.pages.size() - missing.size()) << c.name;
    }
    // A file an earlier run left is no page of this run's.
    const fs::path site = scratch / "the whole site";
    // The predicate gets a path relative to the site, with '/' between folders. Setting a.htm
    // aside leaves b.htm as the only page for two classes named "Lamp", so one of them goes
    // without.
    const testsupport::PageMatch match = testsupport::MatchPages(
        pages, site, [](const std::string& path) { return path == "logicalview/a.htm"; });
    ASSERT_EQ(match.missing.size(), 1u);
    // The name is compared and not the id, since both twins bear it.
    EXPECT_EQ(match.missing[0]->name, "Lamp");
}

// A page whose element has no name shows "Not Named" in its heading or, where its kind writes the
// name as the host gives it, nothing there: a use case's kind word then stands alone, a diagram's
// heading ends with its owner's name, and a state's heading is empty.
TEST(ExpectedPages, AnEmptyNameIsShownAsNotNamedOrAsNothing) {
    // All elements that get a page have an empty name, except the package. The state machine "SM"
    // has no page in the site below and is not missed.
    const char model[] = R"({"application": {"type": "Application",
      "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
        "GetFirstRootLogicalPackage": {"id": "pkg", "type": "LogicalPackage", "GetName": "Logical View",
          "IsLoaded": true,
          "GetClasses": [{"id": "a", "type": "Class", "GetName": ""},
            {"id": "b", "type": "Class", "GetName": "",
             "GetStateMachine": {"id": "sm", "type": "StateMachine", "GetName": "SM",
               "GetDiagram": {"id": "sd", "type": "StateDiagram", "GetName": ""},
               "GetStates": [{"id": "s", "type": "CompositeState", "GetName": ""}]}}],
          "GetUseCases": [{"id": "uc", "type": "UseCase", "GetName": ""}],
          "GetClassDiagrams": [{"id": "cd", "type": "ClassDiagram", "GetName": ""}]}}}})";
    const testsupport::ModelPages pages = testsupport::PagesOfModel(model, true);
    std::vector<std::string> told;
    for (const testsupport::ExpectedPage& page : pages.pages)
        told.push_back(testsupport::Described(page));
    // The two classes cover both forms of an empty name: a.htm says "Not Named", b.htm has nothing
    // between its two blanks.
    const Files site = {
        {"p.htm", Page("Package&nbsp;Logical&nbsp;View")},
        {"a.htm", Page("Class&nbsp;Not&nbsp;Named&nbsp;{C++} ")},
        {"b.htm", Page("Class&nbsp;&nbsp;{C++} ")},
        {"uc.htm", Page("Use&nbsp;Case&nbsp;&nbsp;{Analysis} ")},
        {"cd.htm", Page("Class&nbsp;Diagram:&nbsp;Logical&nbsp;View")},
        {"sd.htm", Page("State&nbsp;Diagram:&nbsp;Not&nbsp;Named")},
        {"s.htm", Page("")},
    };
    testsupport::ScratchFolder scratch;
    // The empty string equals no path, so the first round writes the whole site. Each later round
    // leaves out one page.
    for (const std::string& left : std::vector<std::string>{"", "uc.htm", "s.htm", "cd.htm"}) {
        const fs::path folder = scratch / ("without " + left);
        for (const auto& [path, text] : site) {
            if (path == left)
                continue;
            fs::create_directories((folder / path).parent_path());
            testsupport::WriteFile(folder / path, text);
        }
        const testsupport::PageMatch match = testsupport::MatchPages(pages, folder);
        // Exactly one page must be missing in the later rounds, which shows that none of the
        // remaining pages is taken for the one left out, not even for the state whose heading is
        // empty.
        EXPECT_EQ(match.missing.size(), left.empty() ? 0u : 1u) << left << ": " << ::testing::PrintToString(told);
    }
}

} // namespace
