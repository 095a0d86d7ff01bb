// The records of packages, published through the main dialog as a user does: a package's record
// names the package's own contents file exactly when the run writes that file, whatever the package
// holds, the settings and what the package tree leaves out (children.json).
#include "core/MainDialog.h"
#include "core/VHYXOInterface.h"
#include "resources/ResourceIds.h"
#include "resources/TestResources.h"
#include "testsupport/Programs.h"
#include "testsupport/ScopedLocale.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/ScriptedUiDriver.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

constexpr char kMainCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kProgressCaption[] = "Publishing HTML";

// The settings of a run, by the buttons that choose them.
struct Setting {
    const char* name;
    int detail;
    int diagrams;
};
const Setting kSettings[] = {{"basic", IDC_DETAIL_BASIC, IDC_DIAGRAMS_NONE},
                             {"basic with pictures", IDC_DETAIL_BASIC, IDC_DIAGRAMS_PNG},
                             {"intermediate", IDC_DETAIL_INTERMEDIATE, IDC_DIAGRAMS_NONE}};

// A package, the contents file its record stands in and whether the record names a contents file of
// the package's own at each setting of kSettings.
struct Case {
    const char* label;
    const char* contents;
    bool children[std::size(kSettings)];
};
const Case kCases[] = {
    // What a package writes itself: records of its diagrams only with pictures, of its analysis
    // models at every diagram type, of a collaboration only with a diagram to show, of its external
    // documents from Intermediate on.
    {"Drawn", "logicalview/contents.cnt", {false, true, false}},
    {"Modelled", "logicalview/contents.cnt", {true, true, true}},
    {"Staged", "logicalview/contents.cnt", {false, false, false}},
    {"Documented", "logicalview/contents.cnt", {false, false, true}},
    // The analysis model it lists is another package's, published there.
    {"Borrowing", "logicalview/contents.cnt", {false, false, false}},
    // It lists itself among its sub-packages; the tree holds it once, and it has no records.
    {"Mirror", "logicalview/contents.cnt", {false, false, false}},
    // Its sub-packages' records, written before it.
    {"Logical View", "contents.cnt", {true, true, true}},
    {"Use Case View", "contents.cnt", {false, false, false}},
    {"Drawn Parts", "componentview/contents.cnt", {false, true, false}},
    {"Documented Parts", "componentview/contents.cnt", {false, false, true}},
    {"Mirror Parts", "componentview/contents.cnt", {false, false, false}},
    {"Drawn Nodes", "deploymentview/contents.cnt", {false, true, false}},
    {"Documented Nodes", "deploymentview/contents.cnt", {false, false, true}},
    {"Mirror Nodes", "deploymentview/contents.cnt", {false, false, false}},
};

TEST(PackageRecords, NameTheirOwnContentsFileExactlyWhenTheRunWritesIt) {
    ASSERT_NE(UseResourceLibrary(), nullptr);
    testsupport::ScopedLocale locale{"en_US.UTF-8"};
    testsupport::ScratchFolder scratch;
    simhost::Host host(testsupport::SourceTreeRoot() / "addin" / "publishers" / "tests" / "children.json");
    testsupport::ScriptedUiDriver user;
    for (const Setting& setting : kSettings) {
        user.Click(setting.detail).In(kMainCaption);
        user.Click(IDC_DIAGRAM_OPTIONS).In(kMainCaption);
        user.Click(setting.diagrams).In("Diagram Options");
        user.Click(IDOK).In("Diagram Options");
        fs::create_directories(scratch / setting.name);
        user.SetField(IDC_ROOT_FILE_NAME, (scratch / setting.name / "index.html").string()).In(kMainCaption);
        user.Click(IDOK).In(kMainCaption);
        for (const char* mirror : {"Mirror", "Mirror Parts", "Mirror Nodes"})
            user.ExpectMessageBox("\"" + std::string(mirror) + "\" is listed among the sub-packages of \"" +
                                      mirror +
                                      "\" but stands in the package tree already; it is left out there.",
                                  IDOK, kProgressCaption);
    }
    user.Click(IDCANCEL).In(kMainCaption);
    VHYXOInterface* object = new VHYXOInterface;
    object->ShowDialog(host.Application());
    object->GetIDispatch(FALSE)->Release();
    EXPECT_THAT(user.Failures(), IsEmpty());

    for (std::size_t at = 0; at < std::size(kSettings); ++at) {
        const fs::path site = scratch / kSettings[at].name;
        // Every record's contents file is there, and every contents file has its record. (A run
        // in process has no viewer's files to copy.)
        std::vector<std::string> faults = testsupport::CheckSite(site).faults;
        std::erase_if(faults, [](const std::string& fault) {
            return fault.find("webviewer/") != std::string::npos ||
                   fault.find("root.html") != std::string::npos;
        });
        EXPECT_THAT(faults, IsEmpty()) << kSettings[at].name;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.label) + ", " + kSettings[at].name);
            const testsupport::Lines lines =
                testsupport::SplitLines(testsupport::ReadFile(site / c.contents));
            const auto label = std::find(lines.begin(), lines.end(), c.label);
            ASSERT_LE(label + 6, lines.end());
            EXPECT_EQ(!label[4].empty(), c.children[at]) << label[4];
        }
    }
}

} // namespace
