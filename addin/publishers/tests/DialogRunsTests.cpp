// Runs through the main dialog as a user makes them one after another: two Publishes in one dialog,
// a republish over a site after the model changed, an element that the model lists nowhere its
// page is written while a diagram still shows it, and runs that stop before their end.
#include "core/Helpers.h"
#include "core/MainDialog.h"
#include "core/VHYXOInterface.h"
#include "resources/ResourceIds.h"
#include "resources/TestResources.h"
#include "testsupport/ModelJson.h"
#include "testsupport/ScopedLocale.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/ScriptedUiDriver.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"
#include "testsupport/TextAids.h"
#include "ui/ui.h"
#include "win/files.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::ScriptedUiDriver;

const fs::path kModels = testsupport::SourceTreeRoot() / "host" / "models";
constexpr char kMainCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kProgressCaption[] = "Publishing HTML";
// The page of the sample's class LedLamp.
constexpr char kLedLampPage[] = "logicalview/logpkgpkg-control/classcls-ledlamp.htm";

// Every file of a site by its path in the site, with its bytes.
std::map<std::string, std::string> FilesOf(const fs::path& site) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(site))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), site).string()] = testsupport::ReadFile(entry.path());
    return files;
}

// The element with the id, taken out of the list it stands in.
nlohmann::json TakeOut(nlohmann::json& node, const std::string& id) {
    if (node.is_array()) {
        for (auto item = node.begin(); item != node.end(); ++item) {
            if (item->is_object() && item->value("id", "") == id) {
                nlohmann::json taken = std::move(*item);
                node.erase(item);
                return taken;
            }
        }
    }
    if (node.is_structured()) {
        for (auto& child : node) {
            nlohmann::json taken = TakeOut(child, id);
            if (!taken.is_null())
                return taken;
        }
    }
    return nullptr;
}

// The view of the element that has a point list.
nlohmann::json* ViewWithPoints(nlohmann::json& node, const std::string& elementId) {
    if (node.is_object() && node.value("GetModelElement", "") == elementId && node.contains("GetPoints"))
        return &node;
    if (node.is_structured()) {
        for (auto& child : node)
            if (nlohmann::json* view = ViewWithPoints(child, elementId))
                return view;
    }
    return nullptr;
}

// The sample model in a folder of its own (with the documents it names), the element with the id
// moved out of its list into the point list of a message's view on the start-up sequence diagram,
// where the run never looks for pages.
fs::path SampleWithMoved(const fs::path& folder, const std::string& id) {
    nlohmann::json model = nlohmann::json::parse(testsupport::ReadFile(kModels / "junction.json"));
    nlohmann::json moved = TakeOut(model, id);
    EXPECT_FALSE(moved.is_null()) << id;
    (*ViewWithPoints(model, "su-set"))["GetPoints"].push_back(std::move(moved));
    fs::create_directories(folder);
    fs::copy(kModels / "docs", folder / "docs", fs::copy_options::recursive);
    testsupport::WriteFile(folder / "junction.json", model.dump());
    return folder / "junction.json";
}

// The sample model in a folder of its own (with the documents it names), with a package in the
// package Control that holds a class: the site's folders then go three levels deep.
fs::path SampleWithDeepPackage(const fs::path& folder) {
    nlohmann::json model = nlohmann::json::parse(testsupport::ReadFile(kModels / "junction.json"));
    (*testsupport::ElementById(model, "pkg-control"))["GetSubPackages"] = nlohmann::json::parse(
        R"([{"id": "pkg-deep", "type": "LogicalPackage", "GetName": "Deep", "IsLoaded": true,
             "GetClasses": [{"id": "cls-deep", "type": "Class", "GetName": "Deeper"}]}])");
    (*testsupport::ElementById(model, "model"))["GetAllClasses"].push_back("cls-deep");
    fs::create_directories(folder);
    fs::copy(kModels / "docs", folder / "docs", fs::copy_options::recursive);
    testsupport::WriteFile(folder / "junction.json", model.dump());
    return folder / "junction.json";
}

// A user who follows the script, and answers each warning of a file of the site that could not be
// written with OK, keeping its text: for runs that a file stops at a place the test does not know.
class FileWarningsUser : public ScriptedUiDriver {
public:
    int OnMessageBox(const MessageBoxEvent& box) override {
        if (takeFileWarnings && box.caption == kProgressCaption &&
            box.text.find("could not be written") != std::string::npos) {
            fileWarnings.push_back(box.text);
            return IDOK;
        }
        return ScriptedUiDriver::OnMessageBox(box);
    }
    bool takeFileWarnings = false;
    std::vector<std::string> fileWarnings;
};

class DialogRuns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(UseResourceLibrary(), nullptr); }

    // Opens the main dialog on the model as the host does; the user's script plays in it, and then
    // the dialog is closed.
    void ShowDialog(simhost::Host& host) {
        user.Click(IDCANCEL).In(kMainCaption);
        VHYXOInterface* object = new VHYXOInterface;
        object->ShowDialog(host.Application());
        object->GetIDispatch(FALSE)->Release();
        EXPECT_THAT(user.Failures(), IsEmpty());
        EXPECT_THAT(host.Problems(), IsEmpty());
        EXPECT_THAT(host.Leaks(), IsEmpty());
    }
    // The user types the root page's path and presses Publish; the folder holds files or not.
    void Publish(const fs::path& root, bool folderHoldsFiles = false) {
        user.SetField(IDC_ROOT_FILE_NAME, root.string()).In(kMainCaption);
        user.Click(IDOK).In(kMainCaption);
        if (folderHoldsFiles)
            user.ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, kProgressCaption);
    }
    // The faults of the site that are not of the viewer's files (a run in process has none to copy).
    static std::vector<std::string> SiteFaults(const fs::path& site) {
        std::vector<std::string> faults = testsupport::CheckSite(site).faults;
        std::erase_if(faults, [](const std::string& fault) {
            return fault.find("webviewer/") != std::string::npos ||
                   fault.find("root.html") != std::string::npos;
        });
        return faults;
    }
    fs::path Site(const std::string& name) {
        fs::create_directories(scratch / name);
        return scratch / name;
    }

    void TearDown() override { ClearFileFaults(); }

    testsupport::ScopedLocale locale{"en_US.UTF-8"};
    testsupport::ScratchFolder scratch;
    FileWarningsUser user;
};

// The second Publish of a dialog publishes as the first did: the same root page name, the same
// files (the document copies too) and no message; after a change of the settings it publishes as a
// dialog does whose first Publish it is.
TEST_F(DialogRuns, EachPublishOfADialogPublishesAsTheFirst) {
    simhost::Host host(kModels / "junction.json");
    const fs::path first = Site("first"), second = Site("second"), changed = Site("changed"),
                   alone = Site("alone");
    Publish(first / "start.htm");
    Publish(second / "start.htm");
    user.Click(IDC_DETAIL_BASIC).In(kMainCaption);
    user.Click(IDC_PRINT_INHERITED).In(kMainCaption);
    user.Click(IDC_DIAGRAM_OPTIONS).In(kMainCaption);
    user.Click(IDC_DIAGRAMS_NONE).In("Diagram Options");
    user.Click(IDOK).In("Diagram Options");
    Publish(changed / "start.htm");
    ShowDialog(host);
    Publish(alone / "start.htm"); // the settings as the last dialog left them
    ShowDialog(host);

    const auto firstFiles = FilesOf(first);
    EXPECT_THAT(firstFiles, Contains(::testing::Key("documents/docs/signal-timing.txt")));
    EXPECT_EQ(FilesOf(second), firstFiles);
    const auto basicFiles = FilesOf(alone);
    EXPECT_LT(basicFiles.size(), firstFiles.size());
    EXPECT_EQ(FilesOf(changed), basicFiles);
}

// Two classes of one id take their names in the order the run meets them, and a run that asks for
// the components a class is assigned to meets every assigned class early: each Publish of a dialog
// meets them so, as its first did.
TEST_F(DialogRuns, ElementsOfOneIdAreNamedAlikeInEachPublish) {
    const auto host = simhost::Host::FromText(R"({"application": {"type": "Application",
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
            {"id": "addin", "type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
        "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
            "GetFirstRootLogicalPackage": {"id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
                "IsRootPackage": true, "IsLoaded": true, "GetSubPackages": [
                {"id": "first", "type": "LogicalPackage", "GetName": "First", "IsLoaded": true,
                 "GetClasses": [{"id": "q", "type": "Class", "GetName": "Q", "GetNestedClasses": [
                     {"id": "a", "type": "Class", "GetName": "A", "GetUniqueId": "twin"}]}]},
                {"id": "second", "type": "LogicalPackage", "GetName": "Second", "IsLoaded": true,
                 "GetClasses": [{"id": "r", "type": "Class", "GetName": "R", "GetNestedClasses": [
                     {"id": "b", "type": "Class", "GetName": "B", "GetUniqueId": "twin"}]}]}]},
            "GetRootComponentPackage": {"id": "cv", "type": "ComponentPackage", "GetName": "Component View",
                "IsLoaded": true, "GetComponents": [
                {"id": "c", "type": "Component", "GetName": "C", "GetAssignedClasses": ["b", "a"]}]},
            "GetAllComponents": ["c"]
        }}})");
    const fs::path first = Site("first"), second = Site("second");
    Publish(first / "index.html");
    Publish(second / "index.html");
    ShowDialog(*host);
    const auto firstFiles = FilesOf(first);
    EXPECT_THAT(firstFiles, Contains(::testing::Key("logicalview/logpkgsecond/classtwin.htm")));
    EXPECT_EQ(FilesOf(second), firstFiles);
}

// An instance that its interaction no longer lists, moved into a view's point list, still stands
// on its sequence diagram: the run tells it, with the page that linked it, and no link is left to
// the page it did not write. A second Publish of the dialog tells it again.
TEST_F(DialogRuns, AnElementLinkedButListedNowhereItsPageIsWrittenIsTold) {
    simhost::Host host(SampleWithMoved(scratch / "model", "inst-loop"));
    const fs::path first = Site("first"), second = Site("second");
    for (const fs::path& site : {first, second}) {
        Publish(site / "index.html");
        user.ExpectMessageBox("\"loop\" (InteractionInstance) is linked from the file "
                              "\"logicalview/logpkgpkg-control/msgmsg-lt-vehicle.htm\", but the run wrote "
                              "no page for it; the links to it are taken out.",
                              IDOK, kProgressCaption);
    }
    ShowDialog(host);
    const auto firstFiles = FilesOf(first);
    for (const auto& [path, text] : firstFiles)
        EXPECT_THAT(text, Not(::testing::HasSubstr("instinst-loop.htm"))) << path;
    EXPECT_EQ(FilesOf(second), firstFiles);
}

// A republish after a class was moved out of its package's list: the first run's pages of the class
// and its relations are no pages of the new site, and no file the new run writes leads to them.
TEST_F(DialogRuns, ARepublishLeadsToNoPageOfTheEarlierRun) {
    const fs::path site = Site("site");
    const auto linksLedLamp = [](const std::string& text) {
        return text.find("classcls-ledlamp.htm") != std::string::npos ||
               text.find("gengen-ledlamp-lamp.htm") != std::string::npos;
    };
    {
        simhost::Host host(kModels / "junction.json");
        Publish(site / "index.html");
        ShowDialog(host);
    }
    ASSERT_TRUE(fs::exists(site / kLedLampPage));
    ASSERT_TRUE(
        linksLedLamp(testsupport::ReadFile(site / "logicalview/logpkgpkg-control/cldcld-control.htm")));
    const testsupport::FolderSnapshot before = testsupport::SnapshotOf(site);

    simhost::Host host(SampleWithMoved(scratch / "model", "cls-ledlamp"));
    Publish(site / "index.html", true);
    // The class, and its relations, whose pages lie with it.
    for (const char* element :
         {"\"LedLamp\" (Class)", "\"Not Named\" (Generalization)", "\"Not Named\" (RealizeRelation)"})
        user.ExpectMessageBox(
            std::string(element) +
                " is linked from the file \"logicalview/logpkgpkg-control/cldcld-control.htm\", but the run "
                "wrote no page for it; the links to it are taken out.",
            IDOK, kProgressCaption);
    ShowDialog(host);
    int written = 0;
    for (const auto& [path, state] : testsupport::SnapshotOf(site)) {
        if (const auto earlier = before.find(path); earlier != before.end() && earlier->second == state)
            continue; // the earlier run's
        ++written;
        EXPECT_FALSE(linksLedLamp(testsupport::ReadFile(site / path))) << path;
    }
    EXPECT_GT(written, 200);
}

// A run that a file stops (a folder in the place of the site's contents file, the first record's)
// after it wrote the model's page: no page it wrote links a page it never reached, so none leads
// through the symbolic link the user put where the root package's page goes. The link and what it
// leads to stay as the user left them.
TEST_F(DialogRuns, ARunStoppedByAFileLinksNoPageItDidNotReach) {
    simhost::Host host(kModels / "junction.json");
    const fs::path site = Site("site"), outside = scratch / "outside.htm";
    const fs::path planted = site / "logicalview" / "logpkgpkg-logical.htm";
    fs::create_directories(site / "contents.cnt");
    fs::create_directories(planted.parent_path());
    testsupport::WriteFile(outside, "the user's own page\n");
    fs::create_symlink(outside, planted);
    Publish(site / "index.html", true);
    user.ExpectMessageBox(std::string(LoadResString(IDS_SHARING_VIOLATION).GetString()) + "\n\nThe file " +
                              (site / "contents.cnt").string() + " could not be written: Is a directory.",
                          IDOK, kProgressCaption);
    ShowDialog(host);
    ASSERT_TRUE(fs::exists(site / "proj.htm"));
    EXPECT_THAT(testsupport::ReadFile(site / "proj.htm"), Not(::testing::HasSubstr("logpkgpkg-logical.htm")));
    EXPECT_THAT(SiteFaults(site), IsEmpty());
    EXPECT_TRUE(fs::is_symlink(planted));
    EXPECT_EQ(testsupport::ReadFile(outside), "the user's own page\n");
}

// A republish that the user cancels halfway: every file the run wrote leads only to files it wrote,
// none to a page the earlier run left that this one had not reached when it stopped.
TEST_F(DialogRuns, ACancelledRepublishLeadsToNoPageOfTheEarlierRun) {
    const fs::path site = Site("site");
    {
        simhost::Host host(kModels / "junction.json");
        Publish(site / "index.html");
        ShowDialog(host);
    }
    const testsupport::FolderSnapshot before = testsupport::SnapshotOf(site);
    simhost::Host host(kModels / "junction.json");
    Publish(site / "index.html", true);
    user.Click(IDCANCEL).In(kProgressCaption).When("Signalling is announced", [](CWnd& progress) {
        return ui::Text(progress, IDC_STATUS) == "Publishing Package Signalling";
    });
    ShowDialog(host);
    const testsupport::FolderSnapshot after = testsupport::SnapshotOf(site);
    const auto written = [&](const std::string& path) {
        const auto earlier = before.find(path);
        return earlier == before.end() || earlier->second != after.at(path);
    };
    ASSERT_FALSE(written("logicalview/logpkgpkg-logical.htm")); // the run stopped before it
    ASSERT_TRUE(written("logicalview/logpkgpkg-control/logpkgpkg-control.htm"));
    int links = 0;
    for (const auto& [from, to] : testsupport::CheckSite(site).reached) {
        // A document copy that holds the same bytes is kept as it was.
        if (!written(from) || to.starts_with("documents/"))
            continue;
        ++links;
        EXPECT_TRUE(written(to)) << from << " leads to " << to << ", a file of the earlier run";
    }
    EXPECT_GT(links, 100);
}

// At each depth of the site's folders, the folder is swapped for a symbolic link out of the site
// (the folder moved away) as soon as the run has written a file into it: nothing the run writes
// goes through the link, what the link leads to and the folder moved away stay as they were, the
// run stops at the first file it cannot write there, and no page it wrote links into the folder.
TEST_F(DialogRuns, AFolderSwappedForALinkDuringARunIsNeverFollowed) {
    const fs::path model = SampleWithDeepPackage(scratch / "model");
    const fs::path outside = scratch / "outside";
    fs::create_directories(outside);
    for (const char* name :
         {"contents.cnt", "logpkgpkg-deep.htm", "classcls-deep.htm", "classcls-timing.htm"})
        testsupport::WriteFile(outside / name, "the user's own file\n");
    const auto userFiles = testsupport::FilesBelow(outside);
    user.takeFileWarnings = true;
    const char* const folders[] = {"logicalview", "logicalview/logpkgpkg-control",
                                   "logicalview/logpkgpkg-control/logpkgpkg-deep"};
    for (int depth = 1; depth <= 3; ++depth) {
        const std::string folder = folders[depth - 1];
        SCOPED_TRACE(folder);
        const fs::path site = Site("site" + std::to_string(depth));
        const fs::path away = scratch / ("away" + std::to_string(depth));
        std::map<std::string, std::string> movedAway;
        // Just before each file the run makes: once the folder holds a file, it is swapped.
        std::function<void()> watch = [&] {
            std::error_code error;
            const bool holdsAFile =
                std::any_of(fs::directory_iterator(site / folder, error), fs::directory_iterator(),
                            [](const fs::directory_entry& entry) { return entry.is_regular_file(); });
            if (!holdsAFile) {
                SetFileAction(FileOperation::Create, 1, watch);
                return;
            }
            fs::rename(site / folder, away);
            fs::create_directory_symlink(outside, site / folder);
            movedAway = testsupport::FilesBelow(away);
        };
        SetFileAction(FileOperation::Create, 1, watch);
        user.fileWarnings.clear();
        simhost::Host host(model);
        Publish(site / "index.html");
        ShowDialog(host);
        ClearFileFaults();

        ASSERT_FALSE(movedAway.empty());
        EXPECT_EQ(testsupport::FilesBelow(outside), userFiles);
        EXPECT_EQ(testsupport::FilesBelow(away), movedAway);
        EXPECT_TRUE(fs::is_symlink(site / folder));
        // A warning for each file the writer at work tries before the stop reaches it.
        ASSERT_FALSE(user.fileWarnings.empty());
        for (const std::string& warning : user.fileWarnings) {
            EXPECT_THAT(warning, ::testing::HasSubstr((site / folder).string() + "/"));
            EXPECT_THAT(warning, ::testing::HasSubstr("Too many levels of symbolic links"));
        }
        // The run stopped before the records that name the contents files of the folders it wrote
        // last: those files are no part of the site a reader meets.
        std::vector<std::string> faults = SiteFaults(site);
        std::erase_if(faults, [](const std::string& fault) {
            return fault.ends_with("contents.cnt: no record names this contents file");
        });
        EXPECT_THAT(faults, IsEmpty());
        for (const auto& [from, to] : testsupport::CheckSite(site).reached)
            EXPECT_FALSE(to.starts_with(folder + "/")) << from << " leads into the swapped folder: " << to;
    }
}

// A republish that stops (a full disk, a folder where no file can be made, a pipe where a contents
// file stood) keeps every file of the earlier site, each contents file as the earlier run wrote it,
// leaves nothing half-written, and nothing the site's pages and records link is missing.
TEST_F(DialogRuns, ARepublishThatStopsKeepsTheEarlierSite) {
    const fs::path site = Site("site");
    {
        simhost::Host host(kModels / "junction.json");
        Publish(site / "index.html");
        ShowDialog(host);
    }
    const auto earlier = testsupport::FilesBelow(site);
    user.takeFileWarnings = true;
    const std::string pipe = "logicalview/logpkgpkg-control/contents.cnt";
    const struct {
        const char* name;
        std::function<void()> stop;
        const char* told;
    } stops[] = {
        {"a disk that fills up", [] { SetFileFault(FileOperation::Write, 150, true); },
         "No space left on device"},
        {"no file can be made", [] { SetFileFault(FileOperation::Create, 150, true); }, "Permission denied"},
        {"a pipe at a contents file",
         [&] {
             fs::remove(site / pipe);
             ASSERT_EQ(::mkfifo((site / pipe).c_str(), 0600), 0);
         },
         "not a regular file"},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        fs::remove_all(site);
        for (const auto& [path, bytes] : earlier) {
            fs::create_directories((site / path).parent_path());
            testsupport::WriteFile(site / path, bytes);
        }
        stop.stop();
        user.fileWarnings.clear();
        simhost::Host host(kModels / "junction.json");
        Publish(site / "index.html", true);
        ShowDialog(host);
        ClearFileFaults();
        ASSERT_FALSE(user.fileWarnings.empty());
        EXPECT_THAT(user.fileWarnings[0],
                    ::testing::StartsWith(LoadResString(IDS_SHARING_VIOLATION).GetString()));
        EXPECT_THAT(user.fileWarnings[0], ::testing::HasSubstr(stop.told));

        const auto after = testsupport::FilesBelow(site);
        for (const auto& [path, bytes] : earlier) {
            const auto now = after.find(path);
            if (path == pipe && std::string(stop.told) == "not a regular file") {
                EXPECT_TRUE(fs::is_fifo(site / path));
                continue;
            }
            ASSERT_NE(now, after.end()) << path << ": a file of the earlier site is gone";
            if (path.ends_with("contents.cnt")) {
                EXPECT_EQ(now->second, bytes) << path << ": the earlier contents file is changed";
            }
        }
        for (const auto& [path, bytes] : after)
            EXPECT_TRUE(earlier.count(path)) << path << ": a file the earlier site did not have";
        // The earlier site's record of the pipe's place leads to the pipe, no file.
        std::vector<std::string> faults = SiteFaults(site);
        std::erase(faults,
                   "logicalview/contents.cnt:1: links logpkgpkg-control/contents.cnt, which is not there");
        EXPECT_THAT(faults, IsEmpty());
    }
}

} // namespace
