// The main dialog as ShowDialog brings it up: settings from and back to the host's store, the
// package tree, View, the root-file dialog, Diagram Options and help.
#include "core/MainDialog.h"

#include "core/Helpers.h"
#include "core/VHYXOInterface.h"
#include "core/tests/TestAids.h"
#include "htmlhelp/htmlhelp.h"
#include "resources/ResourceIds.h"
#include "resources/TestResources.h"
#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Script steps pick their dialog by its caption, so both constants have to match what the dialogs
// show.
constexpr char kCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kOptionsCaption[] = "Diagram Options";

// A model with a tree of packages: "Lamps" is not loaded (but its sub-package is), nor is "Broken",
// and there is no second logical root.
std::string Model(const std::string& helpFile, const std::string& applicationExtra = "") {
    // Both arguments are pasted in as raw JSON. applicationExtra lands in front of another member,
    // so it has to end with its own comma, as in "OpenUrl": false, below. Several tests search
    // this text for exact spellings such as "id": "bulbs", and insert behind them, so a change of
    // spacing, of ids or of the place of an id affects those tests too.
    return R"({"application": {"type": "Application", )" + applicationExtra + R"(
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
            {"id": "addin", "type": "AddIn", "GetName": "VeskelHY Plexivo", "GetHelpFile": ")" +
           helpFile + R"("}]},
        "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
            "GetFirstRootLogicalPackage": {"id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
                "IsRootPackage": true, "IsLoaded": true, "GetSubPackages": [
                {"id": "lamps", "type": "LogicalPackage", "GetName": "Lamps", "IsLoaded": false,
                 "GetSubPackages": [{"id": "bulbs", "type": "LogicalPackage", "GetName": "Bulbs", "IsLoaded": true}]},
                {"id": "broken", "type": "LogicalPackage", "GetName": "Broken", "IsLoaded": false}]},
            "GetRootComponentPackage": {"id": "cv", "type": "ComponentPackage", "GetName": "Component View",
                "ComponentPackageProxy::IsRootPackage": true, "IsLoaded": true},
            "GetRootDeploymentPackage": {"id": "dv", "type": "DeploymentPackage", "GetName": "Deployment View",
                "IsLoaded": true}}}})";
}

// The settings store of a test: a file the host reads when it starts.
void WriteStore(const fs::path& file, const nlohmann::json& options) {
    // The outer key equals the name that Model gives the add-in, and "Options" is the section in
    // which the dialog reads and writes its settings.
    WriteFile(file, nlohmann::json{{"VeskelHY Plexivo", {{"Options", options}}}}.dump());
}

// Both at() calls throw when their key is absent, so a test fails here if the dialog closed
// without storing its settings.
nlohmann::json StoredOptions(const fs::path& file) {
    return nlohmann::json::parse(ReadFile(file)).at("VeskelHY Plexivo").at("Options");
}

// Runs the real dialog against a simulated host. A test first queues its clicks, observations and
// expected message boxes on ui_, in the order they are to happen, and then calls Show, which plays
// them. The settings file lies in scratch_, so a second Show in the same test starts from what the
// first one stored. Members are destroyed in reverse order, so the host goes before the folder
// that holds its store.
class MainDialogUi : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no dialog comes up without
        // its resources.
        ASSERT_NE(UseResourceLibrary(), nullptr);
        // The list of help requests outlives a single test, so it is emptied before each one.
        ClearHtmlHelpRequests();
    }

    // Brings the main dialog up through ShowDialog, plays the script and closes the dialog.
    void Show(const std::string& model = "", bool close = true) {
        // The test has queued its own steps by now, so this Cancel comes last. Passing false
        // leaves it out, for a script that closes the dialog itself.
        if (close) {
            ui_.Click(IDCANCEL).In(kCaption);
        }
        // Each call makes a new host, which reads the store as it starts. Afterwards host_
        // describes the latest Show only, so a test that looks at calls or opened URLs sees
        // nothing of earlier ones.
        host_ = simhost::Host::FromText(model.empty() ? Model(HelpFile()) : model, "<model>", Store());
        VHYXOInterface* object = new VHYXOInterface;
        object->ShowDialog(host_->Application());
        // GetIDispatch(FALSE) adds no reference, so this Release gives up the one the object was
        // created with and takes the place of a delete. It comes before the leak check, so that
        // references held by the object are gone when the host counts.
        object->GetIDispatch(FALSE)->Release();
        EXPECT_THAT(ui_.Failures(), IsEmpty());
        EXPECT_THAT(host_->Problems(), IsEmpty());
        EXPECT_THAT(host_->Leaks(), IsEmpty());
        EXPECT_EQ(GetMainDialog(), nullptr);
    }
    fs::path Store() const { return scratch_ / "settings.json"; }
    std::string HelpFile() const { return (scratch_ / "help" / "plexivo.hlp").string(); }

    ScratchFolder scratch_;
    ScriptedUiDriver ui_;
    std::unique_ptr<simhost::Host> host_;
};

// Turns the checked radio button into the number stored as LevelOfDetail: basic 0, intermediate 1,
// full 2, or -1 if none is checked. The subtraction needs the three control ids to be consecutive
// and in this order.
int CheckedDetail(CWnd& main) {
    for (int id : {IDC_DETAIL_BASIC, IDC_DETAIL_INTERMEDIATE, IDC_DETAIL_FULL}) {
        if (ui::IsChecked(main, id)) {
            return id - IDC_DETAIL_BASIC;
        }
    }
    return -1;
}

TEST_F(MainDialogUi, FirstUseShowsAndStoresTheDefaults) {
    // There is no settings file yet, so what shows here comes from the defaults the dialog hands
    // to ReadSetting: full detail, PNG diagrams, inherited members printed and no root file. View
    // is disabled because there is no root file to open.
    ui_.Observe("the defaults", [](CWnd& main) {
        EXPECT_EQ(CheckedDetail(main), 2);
        EXPECT_TRUE(ui::IsChecked(main, IDC_PRINT_INHERITED));
        EXPECT_EQ(ui::Text(main, IDC_ROOT_FILE_NAME), "");
        EXPECT_FALSE(ui::IsEnabled(main, IDC_VIEW));
        EXPECT_EQ(ui::Text(main, IDC_ELAPSED), "Elapsed Time: 00:00:00");
        EXPECT_NE(main.GetIcon(ICON_BIG), nullptr);
    });
    // The options dialog opens on top of the main one, so the steps up to its Cancel go to the
    // other caption before the main dialog gets its own.
    ui_.Click(IDC_DIAGRAM_OPTIONS).In(kCaption);
    ui_.Observe("PNG", [](CWnd& options) {
        EXPECT_EQ(ui::Caption(options), kOptionsCaption);
        EXPECT_TRUE(ui::IsChecked(options, IDC_DIAGRAMS_PNG));
    });
    ui_.Click(IDCANCEL).In(kOptionsCaption);
    Show();
    // Numbers are stored as text. Level "2" is the full detail seen above, and diagram type "2" is
    // the checked PNG button.
    EXPECT_EQ(
        StoredOptions(Store()),
        (nlohmann::json{
            {"LevelOfDetail", "2"}, {"DiagramType", "2"}, {"PrintInherited", "1"}, {"RootFileName", ""}}));
    // Read when the dialog comes up and written when it closes, in one order, in section "Options".
    std::vector<std::string> settingCalls;
    for (const simhost::CallRecord& call : host_->Calls()) {
        // The host records other calls too, some of them without an operation; only the reading
        // and writing of settings matters here.
        if (!call.op || (call.op->operation != "ReadSetting" && call.op->operation != "WriteSetting")) {
            continue;
        }
        std::string text(call.op->operation);
        for (const simhost::HostValue& argument : call.args) {
            // std::get throws if an argument is not a string, so this also checks that the
            // settings travel as text, numbers included.
            text += " \"" + std::get<std::string>(argument) + "\"";
        }
        settingCalls.push_back(text);
    }
    // ElementsAre fixes both the order and the number of calls: four reads, then four writes. The
    // last argument of a read is the default to fall back on, that of a write the value being
    // stored.
    EXPECT_THAT(
        settingCalls,
        ElementsAre(
            R"(ReadSetting "Options" "LevelOfDetail" "2")", R"(ReadSetting "Options" "DiagramType" "2")",
            R"(ReadSetting "Options" "PrintInherited" "1")", R"(ReadSetting "Options" "RootFileName" "")",
            R"(WriteSetting "Options" "LevelOfDetail" "2")", R"(WriteSetting "Options" "DiagramType" "2")",
            R"(WriteSetting "Options" "PrintInherited" "1")", R"(WriteSetting "Options" "RootFileName" "")"));
}

TEST_F(MainDialogUi, SettingsRoundTripThroughTheHostsStore) {
    const std::string root = (scratch_ / "site" / "index.html").string();
    ui_.Click(IDC_DETAIL_BASIC).In(kCaption);
    // The box is checked by default, so a single click clears it and "0" is stored.
    ui_.Click(IDC_PRINT_INHERITED).In(kCaption);
    ui_.SetField(IDC_ROOT_FILE_NAME, root).In(kCaption);
    ui_.Click(IDC_DIAGRAM_OPTIONS).In(kCaption);
    ui_.Click(IDC_DIAGRAMS_JPEG).In(kOptionsCaption);
    ui_.Click(IDOK).In(kOptionsCaption);
    Show();
    // Show closes the main dialog with Cancel, and its settings are stored all the same. Only in
    // the options dialog does Cancel discard the choice, as the second half of this test shows.
    EXPECT_EQ(
        StoredOptions(Store()),
        (nlohmann::json{
            {"LevelOfDetail", "0"}, {"DiagramType", "3"}, {"PrintInherited", "0"}, {"RootFileName", root}}));

    // The next time the dialog comes up with them.
    ui_.Observe("the stored settings", [&](CWnd& main) {
        EXPECT_EQ(CheckedDetail(main), 0);
        EXPECT_FALSE(ui::IsChecked(main, IDC_PRINT_INHERITED));
        EXPECT_EQ(ui::Text(main, IDC_ROOT_FILE_NAME), root);
        // GetMainDialog gives the dialog only while it is up, so its getters are asked inside an
        // observation and not after Show.
        EXPECT_EQ(GetMainDialog()->GetDiagramType(), 3);
        EXPECT_EQ(GetMainDialog()->GetLevelOfDetail(), 0);
    });
    ui_.Click(IDC_DIAGRAM_OPTIONS).In(kCaption);
    ui_.Observe("JPEG", [](CWnd& options) { EXPECT_TRUE(ui::IsChecked(options, IDC_DIAGRAMS_JPEG)); });
    // The click picks another type and Cancel drops it, so the store has to hold "3" from the
    // first Show and not the "0" of no diagrams.
    ui_.Click(IDC_DIAGRAMS_NONE).In(kOptionsCaption);
    ui_.Click(IDCANCEL).In(kOptionsCaption); // Cancel keeps JPEG
    Show();
    EXPECT_EQ(StoredOptions(Store()).at("DiagramType"), "3");
}

TEST_F(MainDialogUi, StoredNumbersOutOfRangeOrNoNumbersAreTakenAsZero) {
    struct Case {
        const char* level;
        const char* diagrams;
        const char* inherited;
        int detail; // as the dialog shows and stores it
        int diagramType;
        int printInherited;
    };
    // The accepted ranges are 0 to 2 for the level, 0 to 3 for the diagram type and 0 to 1 for
    // inherited members; everything else becomes 0 and is not moved to the nearest limit, so level
    // "7" gives 0 and not 2. 4294967297 is 2 to the power of 32 plus 1: cut down to 32 bits it
    // would pass as 1, so it checks that too large a number is recognised before it is narrowed.
    const Case cases[] = {
        {"1", "3", "0", 1, 3, 0},
        {"0", "0", "1", 0, 0, 1},
        {"7", "4", "2", 0, 0, 0},
        {"-1", "-2", "-1", 0, 0, 0},
        {"abc", "", " ", 0, 0, 0},
        {"99999999999999999999", "-99999999999999999999", "4294967297", 0, 0, 0},
        {" 2x", "+1", "1.5", 2, 1, 1}, // the leading number counts
    };
    for (const Case& c : cases) {
        // RootFileName is left out, so the dialog falls back to its default for that one.
        WriteStore(
            Store(),
            {{"LevelOfDetail", c.level}, {"DiagramType", c.diagrams}, {"PrintInherited", c.inherited}});
        ui_.Observe("the settings", [&](CWnd& main) {
            EXPECT_EQ(CheckedDetail(main), c.detail) << c.level;
            EXPECT_EQ(GetMainDialog()->GetDiagramType(), c.diagramType) << c.diagrams;
            EXPECT_EQ(ui::IsChecked(main, IDC_PRINT_INHERITED), c.printInherited == 1) << c.inherited;
        });
        Show();
        // Closing writes back the number in use and not the text that was read, so a stored "7" is
        // "0" afterwards and " 2x" is "2".
        const auto stored = StoredOptions(Store());
        EXPECT_EQ(stored.at("LevelOfDetail"), std::to_string(c.detail)) << c.level;
        EXPECT_EQ(stored.at("DiagramType"), std::to_string(c.diagramType)) << c.diagrams;
        EXPECT_EQ(stored.at("PrintInherited"), std::to_string(c.printInherited)) << c.inherited;
    }
}

TEST_F(MainDialogUi, TreeShowsThePackageRootsWithUnloadedPackagesMarked) {
    ui_.Observe("the tree", [](CWnd& main) {
        std::vector<std::string> rows;
        // State images count from 1, so taking 1 off gives the selection state. In this model 1
        // goes to loaded packages with nothing unloaded below them, 2 to the loaded root above
        // unloaded packages, 3 to the unloaded Lamps with the loaded Bulbs below it, and 0 to the
        // unloaded Broken, which has nothing below it.
        for (const ui::TreeRow& row : ui::TreeRows(main, IDC_PACKAGE_TREE)) {
            rows.push_back(row.path + " " + std::to_string(row.stateImage - 1));
        }
        EXPECT_THAT(rows,
                    ElementsAre("Logical View 2", "Logical View/Lamps (Unloaded) 3",
                                "Logical View/Lamps (Unloaded)/Bulbs 1", "Logical View/Broken (Unloaded) 0",
                                "Component View 1", "Deployment View 1"));
        // Unloaded packages have no publisher.
        CCheckTreeCtrl& tree = dynamic_cast<CMainDialog&>(main).GetPackageTree();
        EXPECT_EQ(tree.GetItemData(ui::FindTreeItem(tree, "Logical View/Lamps (Unloaded)")), 0u);
        EXPECT_EQ(tree.GetItemData(ui::FindTreeItem(tree, "Logical View/Broken (Unloaded)")), 0u);
        // Bulbs is loaded itself, so it has a publisher although the package above it has none.
        EXPECT_NE(tree.GetItemData(ui::FindTreeItem(tree, "Logical View/Lamps (Unloaded)/Bulbs")), 0u);
    });
    // Clicking an unloaded package never selects it.
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View/Broken (Unloaded)", ui::TreeAction::ClickStateIcon)
        .In(kCaption);
    ui_.Observe("still unselected", [](CWnd& main) {
        CCheckTreeCtrl& tree = dynamic_cast<CMainDialog&>(main).GetPackageTree();
        EXPECT_EQ(tree.GetItemSelection(ui::FindTreeItem(tree, "Logical View/Broken (Unloaded)")),
                  Unselected);
    });
    Show();
}

// An element of another kind among a package's sub-packages stays out of the tree without a word
// while the dialog comes up, and every run tells it once.
TEST_F(MainDialogUi, AWrongKindAmongSubPackagesIsLeftOutOfTheTreeAndToldInEveryRun) {
    std::string model = Model(HelpFile());
    const std::string marker = R"("GetSubPackages": [)";
    // find stops at the first "GetSubPackages", which is that of Logical View, as the one of Lamps
    // comes later in the text. The diagram thus becomes the first entry among the children of
    // Logical View.
    model.insert(model.find(marker) + marker.size(), R"({"id": "cld", "type": "ClassDiagram", "GetName": "Main"}, )");
    const fs::path site = scratch_ / "site";
    fs::create_directories(site);
    WriteStore(Store(), {{"RootFileName", (site / "index.html").string()}, {"LevelOfDetail", "1"}, {"DiagramType", "0"}});
    const std::string told =
        R"("Main", a ClassDiagram, is listed among the sub-packages of "Logical View"; it is left out.)";
    ui_.Observe("the tree", [](CWnd& main) {
        std::vector<std::string> rows;
        for (const ui::TreeRow& row : ui::TreeRows(main, IDC_PACKAGE_TREE))
            rows.push_back(row.path);
        EXPECT_THAT(rows, ElementsAre("Logical View", "Logical View/Lamps (Unloaded)",
                                      "Logical View/Lamps (Unloaded)/Bulbs", "Logical View/Broken (Unloaded)",
                                      "Component View", "Deployment View"));
    });
    // The selection is changed before the first run, and both runs still have to tell of the
    // diagram.
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View", ui::TreeAction::ClickStateIcon).In(kCaption);
    // OK publishes and leaves the dialog up, so the same dialog can start a second run. Only that
    // one meets the files of the first, so it asks about them before it tells of the diagram.
    ui_.Click(IDOK).In(kCaption);
    ui_.ExpectMessageBox(told, IDOK, "Publishing HTML");
    ui_.Click(IDOK).In(kCaption);
    ui_.ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, "Publishing HTML");
    ui_.ExpectMessageBox(told, IDOK, "Publishing HTML");
    Show(model);
}

// What the dialog met while it came up is told again by every run that publishes what it touched: a
// host error by its text (a missing member by the old-host warning, once in a run), an element of
// another kind among the add-ins at every detail level. A run that publishes none of what an error
// touched does not tell it.
TEST_F(MainDialogUi, WhatTheDialogMetComingUpIsToldByEveryRunThatPublishesWhatItTouched) {
    std::string model = Model(HelpFile());
    // Plants three troubles. Reading whether Bulbs is loaded fails with a text, Component View has
    // no GetSubPackages member, and a Class stands behind the add-in in the list of add-ins. The
    // first two texts go in front of other members and so end with a comma; the third follows a
    // closed object and so begins with one.
    for (const auto& [marker, added] : std::vector<std::pair<std::string, std::string>>{
             {R"("id": "bulbs", )", R"("fail": {"IsLoaded": {"description": "Host is busy"}}, )"},
             {R"("id": "cv", )", R"("fail": {"GetSubPackages": "missing"}, )"},
             {R"("GetHelpFile": ")" + HelpFile() + R"("})",
              R"(, {"id": "cls", "type": "Class", "GetName": "Gear"})"}})
        model.insert(model.find(marker) + marker.size(), added);
    const fs::path site = scratch_ / "site";
    fs::create_directories(site);
    WriteStore(
        Store(),
        {{"RootFileName", (site / "index.html").string()}, {"LevelOfDetail", "0"}, {"DiagramType", "0"}});
    // Bulbs carries the unloaded mark in this message because a package whose loaded state cannot
    // be read is shown as not loaded.
    const std::string busy = "While the dialog came up, the host failed at \"Bulbs (Unloaded)\": Host is "
                             "busy\nThis run goes without "
                             "what could not be read there.";
    const std::string addIn = R"("Gear", a Class, is listed among the add-ins; it is left out.)";
    const std::string oldHost = LoadResString(IDS_OLD_HOST).GetString();
    // These two boxes appear while the tree is filled, before a run has started: Bulbs under
    // Logical View comes first, then Component View. Here the missing member is told by its plain
    // error text, in a run by the old-host warning.
    ui_.ExpectMessageBox("Host is busy");
    ui_.ExpectMessageBox("Member not found.");
    for (int run = 0; run < 2; ++run) {
        ui_.Click(IDOK).In(kCaption);
        // The first run finds an empty folder; the second finds the pages of the first and asks
        // before it goes on.
        if (run > 0)
            ui_.ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, "Publishing HTML");
        ui_.ExpectMessageBox(busy, IDOK, "Publishing HTML");
        ui_.ExpectMessageBox(oldHost, IDOK, "Publishing HTML");
        ui_.ExpectMessageBox(addIn, IDOK, "Publishing HTML");
    }
    // Without the logical packages, the run publishes nothing the failure there touched.
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View", ui::TreeAction::ClickStateIcon).In(kCaption);
    // The busy text is not expected in this third run, because Bulbs lies below Logical View. The
    // old-host warning stays, because Component View still takes part, and the add-in message does
    // not depend on the selected packages.
    ui_.Click(IDOK).In(kCaption);
    ui_.ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, "Publishing HTML");
    ui_.ExpectMessageBox(oldHost, IDOK, "Publishing HTML");
    ui_.ExpectMessageBox(addIn, IDOK, "Publishing HTML");
    Show(model);
}

// A host error while the tree is filled costs only what it touches: it is reported once, and
// every other package still comes up.
struct TreeFailure {
    const char* object;  // the id of the failing object
    const char* failure; // its "fail" entry
    // The paths expected in the tree from top to bottom, with the unloaded mark where it is shown.
    std::vector<std::string> rows;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one of MainDialogUi.
class MainDialogTreeFailure : public MainDialogUi, public ::testing::WithParamInterface<TreeFailure> {};

TEST_P(MainDialogTreeFailure, IsReportedOnceAndTheOtherPackagesLoad) {
    const TreeFailure& c = GetParam();
    std::string model = Model(HelpFile());
    // For "lamps" the marker is "id": "lamps", and the "fail" entry goes right behind it, which
    // makes it a member of that very object.
    const std::string marker = std::string("\"id\": \"") + c.object + "\", ";
    const std::size_t at = model.find(marker);
    // Stops the case if its id is not in the model, as the position is used for the insertion
    // below.
    ASSERT_NE(at, std::string::npos);
    model.insert(at + marker.size(), std::string("\"fail\": {") + c.failure + "}, ");
    // The failure is met while the tree is filled, so its box has to be answered before the tree
    // can be observed.
    ui_.ExpectMessageBox("Host is busy");
    ui_.Observe("the tree", [&](CWnd& main) {
        std::vector<std::string> rows;
        for (const ui::TreeRow& row : ui::TreeRows(main, IDC_PACKAGE_TREE))
            rows.push_back(row.path);
        EXPECT_EQ(rows, c.rows);
    });
    Show(model);
}

// Each case lets one operation of one object fail and lists the whole tree that remains. The three
// cases for bulbs expect equal rows: whichever of the three operations fails, Bulbs stays in its
// place and is marked as unloaded.
INSTANTIATE_TEST_SUITE_P(
    HostErrors, MainDialogTreeFailure,
    ::testing::Values(
        // A package without a name is left out with its sub-packages.
        TreeFailure{"lamps", R"("GetName": {"description": "Host is busy"})",
                    {"Logical View", "Logical View/Broken (Unloaded)", "Component View", "Deployment View"}},
        // One whose publisher cannot be made shows as not loaded; its sub-packages still load.
        TreeFailure{"bulbs", R"("GetParentPackage": {"description": "Host is busy"})",
                    {"Logical View", "Logical View/Lamps (Unloaded)", "Logical View/Lamps (Unloaded)/Bulbs (Unloaded)",
                     "Logical View/Broken (Unloaded)", "Component View", "Deployment View"}},
        // So does one whose loaded state cannot be read, and one without its unique id, which its
        // elements and its parent's contents would not know it by.
        TreeFailure{"bulbs", R"("IsLoaded": {"description": "Host is busy"})",
                    {"Logical View", "Logical View/Lamps (Unloaded)", "Logical View/Lamps (Unloaded)/Bulbs (Unloaded)",
                     "Logical View/Broken (Unloaded)", "Component View", "Deployment View"}},
        TreeFailure{"bulbs", R"("GetUniqueId": {"description": "Host is busy"})",
                    {"Logical View", "Logical View/Lamps (Unloaded)", "Logical View/Lamps (Unloaded)/Bulbs (Unloaded)",
                     "Logical View/Broken (Unloaded)", "Component View", "Deployment View"}},
        // Sub-packages that cannot be read leave their package without them.
        TreeFailure{"lv", R"("GetSubPackages": {"description": "Host is busy"})",
                    {"Logical View", "Component View", "Deployment View"}},
        // A root that cannot be read leaves the others.
        TreeFailure{"model", R"("GetRootComponentPackage": {"description": "Host is busy"})",
                    {"Logical View", "Logical View/Lamps (Unloaded)", "Logical View/Lamps (Unloaded)/Bulbs",
                     "Logical View/Broken (Unloaded)", "Deployment View"}}),
    [](const ::testing::TestParamInfo<TreeFailure>& info) {
        const std::string failure = info.param.failure; // "\"Operation\": ..."
        // Takes the text between the first two quotes. With "GetName" the closing quote is at
        // index 8, so seven characters from index 1 are taken and the case is called
        // lamps_GetName. Googletest needs these names to be unique, and the operation is what
        // tells the bulbs cases apart.
        return std::string(info.param.object) + "_" + failure.substr(1, failure.find('"', 1) - 1);
    });

// A setting or the help file that the host fails to give is reported as the host's error; the
// dialog comes up with its defaults.
TEST_F(MainDialogUi, SettingsAndHelpFileTheHostFailsToGiveAreReportedAsTheyAre) {
    // Both operations belong to the add-in object, so one marker serves for both.
    for (const char* failing : {"ReadSetting", "GetHelpFile"}) {
        std::string model = Model(HelpFile());
        const std::string marker = R"("id": "addin", )";
        model.insert(model.find(marker) + marker.size(),
                     std::string(R"("fail": {")") + failing + R"(": {"description": "Host is busy"}}, )");
        // The dialog reads four settings as it comes up, yet a failing ReadSetting is expected to
        // show a single box and not one for each setting.
        ui_.ExpectMessageBox("Host is busy");
        // Six rows are the complete tree of Model, so neither failure costs a package.
        ui_.Observe("the tree", [](CWnd& main) { EXPECT_EQ(ui::TreeRows(main, IDC_PACKAGE_TREE).size(), 6u); });
        Show(model);
    }
}

TEST_F(MainDialogUi, ViewFollowsTheRootFileAndOpensItThroughTheHost) {
    const std::string root = (scratch_ / "index.html").string();
    // View needs a file that exists, so the page is written before its name goes into the field.
    WriteFile(root, "<HTML></HTML>");
    ui_.SetField(IDC_ROOT_FILE_NAME, root).In(kCaption);
    ui_.Observe("View enabled", [](CWnd& main) { EXPECT_TRUE(ui::IsEnabled(main, IDC_VIEW)); });
    ui_.Click(IDC_VIEW).In(kCaption);
    // Dropping the last character turns index.html into index.htm, which does not exist. The field
    // is still filled, so this shows that View depends on the file and not merely on some text
    // being there.
    ui_.SetField(IDC_ROOT_FILE_NAME, root.substr(0, root.size() - 1)).In(kCaption);
    ui_.Observe("View disabled", [](CWnd& main) { EXPECT_FALSE(ui::IsEnabled(main, IDC_VIEW)); });
    Show();
    EXPECT_THAT(host_->OpenedUrls(), ElementsAre("file://" + root));
}

TEST_F(MainDialogUi, HostThatCannotOpenTheRootPageIsReported) {
    const std::string root = (scratch_ / "index.html").string();
    WriteFile(root, "<HTML></HTML>");
    ui_.SetField(IDC_ROOT_FILE_NAME, root).In(kCaption);
    ui_.Click(IDC_VIEW).In(kCaption);
    ui_.ExpectMessageBox("Could not open URL\n", IDOK, kCaption);
    // The extra member makes the host answer OpenUrl with false, which the dialog has to turn into
    // the warning expected above.
    Show(Model(HelpFile(), R"("OpenUrl": false,)"));
    EXPECT_EQ(ui_.MessageBoxes().at(0).type, MB_OK | MB_ICONWARNING);
}

TEST_F(MainDialogUi, RootFileDialogSetsTheRootFileName) {
    struct Case {
        // No value means that the file dialog is cancelled.
        std::optional<std::string> chosen;
        std::string expected;
    };
    const std::string folder = scratch_.Folder();
    const Case cases[] = {
        {folder + "site.html", folder + "site.html"},
        {folder + "site", folder + "site.htm"}, // the default extension
        {std::nullopt, folder + "before.htm"},  // Cancel keeps the name
    };
    for (const Case& c : cases) {
        ui_.SetField(IDC_ROOT_FILE_NAME, folder + "before.htm").In(kCaption);
        ui_.Click(IDC_DETAIL_BASIC).In(kCaption); // a choice the dialog has not yet read back
        // The click opens the file dialog, so the answer to it is queued right behind the click,
        // and the name is observed only after that.
        ui_.Click(IDC_BROWSE).In(kCaption);
        ui_.ExpectFileDialog("Save HTML Root File Name As:", c.chosen);
        ui_.Observe("the name",
                    [&](CWnd& main) { EXPECT_EQ(ui::Text(main, IDC_ROOT_FILE_NAME), c.expected); });
        Show();
        EXPECT_EQ(StoredOptions(Store()).at("RootFileName"), c.expected);
        EXPECT_EQ(StoredOptions(Store()).at("LevelOfDetail"), "0"); // the choice stays
    }
    // Each pass opened one file dialog; the first stands for all three. It is a save dialog, and
    // it starts without a name although the field holds before.htm at that moment.
    const FileDialogEvent& dialog = ui_.FileDialogs().at(0);
    EXPECT_FALSE(dialog.open);
    EXPECT_EQ(dialog.defaultExtension, "htm");
    EXPECT_EQ(dialog.filter, "HTML (*.htm;*.html)|*.htm;*.html||");
    EXPECT_EQ(dialog.initialName, "");
    EXPECT_EQ(dialog.flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
}

TEST_F(MainDialogUi, HelpOpensTheDialogsHelpFileOrElseTheMainOne) {
    const fs::path help = scratch_ / "help";
    fs::create_directories(help);
    WriteFile(help / "veskelhy_vhyolhst.chm", "main");
    // The order of the passes matters: the first writes the dialog's own help file, and the second
    // removes it again to reach the fallback.
    for (const bool ownFileExists : {true, false}) {
        if (ownFileExists) {
            WriteFile(help / "plexivo.chm", "own");
        } else {
            fs::remove(help / "plexivo.chm");
        }
        // Requests pile up over the passes, so without this the second would also see those of the
        // first.
        ClearHtmlHelpRequests();
        ui_.PressKey(IDC_ROOT_FILE_NAME, VK_F1).In(kCaption);
        Show();
        std::vector<std::string> requests;
        for (const HtmlHelpRequest& request : HtmlHelpRequests()) {
            requests.push_back(std::to_string(request.command) + " " + request.file + " " +
                               request.windowType);
        }
        // The model names plexivo.hlp, but the dialog asks for plexivo.chm, following the rule
        // tested in HelpFileNamesEndInChm.
        const std::string own = (help / "plexivo.chm").string();
        const std::string main = (help / "veskelhy_vhyolhst.chm").string();
        // Each entry is the command number, the file and the window type. The first three requests
        // are the same in both passes, so the dialog's own file is asked for even when it is
        // missing; only then does the main file follow, with the same command 0.
        std::vector<std::string> expected = {"5 " + main + ">Default Default", "4 " + own + " Default",
                                             "0 " + own + " "};
        if (!ownFileExists) {
            expected.push_back("0 " + main + " ");
        }
        EXPECT_EQ(requests, expected) << ownFileExists;
    }
}

TEST(HelpDialog, HelpFileNamesEndInChm) {
    struct Case {
        const char* given;
        const char* helpFile;
    };
    // An ending of .hlp is replaced, .chm is kept, and after anything else .chm is appended. An
    // empty name is no exception and gives just the ending.
    const Case cases[] = {
        {"C:\\Hosts\\plexivo.hlp", "C:\\Hosts\\plexivo.chm"},
        {"/opt/host/plexivo.chm", "/opt/host/plexivo.chm"},
        {"/opt/host/plexivo", "/opt/host/plexivo.chm"},
        {"/opt/host/plexivo.HLP", "/opt/host/plexivo.HLP.chm"}, // compared exactly
        {"", ".chm"},
    };
    for (const Case& c : cases) {
        // No window is opened: the name is worked out by SetHelpFile alone, and the template id
        // only serves to construct the object.
        CHelpDialog dialog(IDD_DIAGRAM_OPTIONS);
        dialog.SetHelpFile(c.given);
        EXPECT_EQ(dialog.GetHelpFile(), c.helpFile) << c.given;
    }
}

} // namespace
