// The publish run as a user starts it from the main dialog: the checks of the root file name, the
// questions about the output folder, the progress dialog with Cancel at every stage, and errors
// inside the packages. The package tree holds scripted package publishers.
#include "core/MainDialog.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/tests/TestAids.h"
#include "resources/ResourceIds.h"
#include "ui/ui.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <optional>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives whole publish runs through the main dialog and checks what they leave behind. A test
// first queues the user's steps on a ScriptedUiDriver (clicks, answers to message boxes,
// observations, each tied to a dialog caption) and then blocks in DoModal while they are played.
// RunDialog fills its tree with ScriptedPackage publishers, which note each call in the dialog's
// RunLog and write pages or throw as their Package says. Once the dialog has closed, the test
// compares the driver's failures, the log and the files in a ScratchFolder with what it expects.
// Steps therefore have to be queued before DoModal, and the last one has to close the main dialog.
constexpr char kMainCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kProgressCaption[] = "Publishing HTML";
constexpr char kOldHost[] =
    "You are running an old version of Veskel Halcyne.  Plexivo requires functionality which is not "
    "available in this version of Veskel Halcyne.  In order to take full advantage of Plexivo, you must "
    "upgrade to a newer version of Veskel Halcyne.";

// HostError and MemberNotFound are thrown before the package posts a status or writes a file,
// HostErrorMidPage after it has begun two files. StepCountError comes from GetStepCount instead,
// so such a package still publishes normally.
enum class Fault { None, HostError, MemberNotFound, StepCountError, BlockedPage, HostErrorMidPage };

// One package of the tree: its path of names ("Logical View/Signals"), the steps it announces and
// what goes wrong in it.
struct Package {
    // Levels are separated by '/'. A parent has to stand earlier in the list than its children,
    // because OnInitDialog looks up the parent's tree item by this path.
    std::string path;
    // Only announced: Publish posts its status once, whatever number stands here.
    int steps = 1;
    Fault fault = Fault::None;
};

// What the packages did during a run.
struct RunLog {
    std::vector<std::string> published;           // in the order Publish was called
    // Keyed by the last name of the path, so a second run in the same dialog, or another package
    // with the same last name, overwrites the entry, while the published list keeps both calls.
    std::map<std::string, SelectionState> states; // the publish state each one had
    std::map<std::string, bool> foundInMap;       // whether the run's map gave it back
    std::vector<bool> hiddenConverter;            // whether the run had its hidden image converter
};

// A package publisher that posts its status with a step, writes its page into its folder and
// fails as told.
class ScriptedPackage : public ElementPublisher {
public:
    ScriptedPackage(LPDISPATCH element, const Package& package, RunLog& log)
        : ElementPublisher(element), m_package(package), m_log(log) {
        // A root has no '/': rfind gives npos, and npos + 1 wraps round to 0, so the whole path is
        // the name. "Logical View/Signals" gives "Signals".
        m_name = package.path.substr(package.path.rfind('/') + 1).c_str();
        // Built from the whole path, so packages that share a last name under different parents
        // still have different keys when the run's map is searched.
        m_uniqueName = ("id-" + package.path).c_str();
        // The tests look for pages under these folder names: "Logical View/Signals" becomes
        // "logical_view/signals/", and with the fixed base its page is
        // "logical_view/signals/pkg.htm".
        m_folder = (package.path + "/").c_str();
        m_folder.MakeLower();
        m_folder.Replace(' ', '_');
        SetFixedFileBase("pkg");
    }

    // For StepCountError the throw wins over any steps value, so a test can give the package 5
    // steps and see that none of them reaches the progress bar.
    int GetStepCount() override {
        if (m_package.fault == Fault::StepCountError)
            AfxThrowOleDispatchException(0, "Step count unavailable");
        return m_package.steps;
    }

    // Logs the call before anything can fail, so the published list also holds packages that threw
    // or were cancelled. A refused status ends the method with FALSE before a page exists;
    // otherwise the page is closed first and ContinuePublishing decides whether the run goes on.
    BOOL Publish() override {
        const std::string name = static_cast<LPCTSTR>(m_name);
        m_log.published.push_back(name);
        m_log.states[name] = GetPublishState();
        // Compares addresses: another publisher found under the same unique name would count as
        // not found.
        m_log.foundInMap[name] = m_run->FindPublisher(m_uniqueName) == this;
        const CImageConverterDialog* converter = m_run->GetImageConverter();
        // A missing converter gives false, and so does one without a window; the handle is tested
        // first so that visibility is asked only of a window that exists.
        m_log.hiddenConverter.push_back(converter && converter->m_hWnd && !converter->IsWindowVisible());
        if (m_package.fault == Fault::HostError)
            AfxThrowOleDispatchException(0, "The package cannot be read");
        // A COleException carries just a status code, unlike the dispatch exceptions in this
        // class, whose text the tests expect to read in a message box.
        if (m_package.fault == Fault::MemberNotFound)
            AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
        // The cancel tests press Cancel while this text is showing. Returning here is why a
        // package cancelled at its status is in the log but has no page.
        if (!m_run->SetStatus(("Publishing Package " + name).c_str(), TRUE))
            return FALSE;
        if (m_package.fault == Fault::HostErrorMidPage) {
            // A block of records opened in the contents file, then a page cut by a host error.
            CPageFile contents;
            OpenPageFile(contents, m_folder + "contents.cnt", TRUE);
            WriteLine(contents, FormatContentsEntry(m_name, "icon.gif", "pkg.htm", "", FALSE, ""));
            // The package never closes this block, and the page below gets a head but no foot.
            // Ending both properly is left to the code under test, which
            // HostErrorInAPageLeavesItsFilesWellFormed checks in the finished files.
            WriteChildrenOpen(contents);
            contents.Close();
            // Still open when the exception is thrown, unlike the contents file, so it is
            // destroyed while the stack unwinds.
            CPageFile cut;
            OpenPageFile(cut, GetPageStem() + ".htm", FALSE);
            WritePageHead(cut);
            WriteLine(cut, "first part");
            AfxThrowOleDispatchException(0, "The package cannot be read");
        }
        CPageFile page;
        OpenPageFile(page, GetPageStem() + ".htm", FALSE);
        WriteLine(page, m_name);
        page.Close();
        return m_run->ContinuePublishing();
    }

private:
    Package m_package;
    // A reference to the dialog's log: the RunDialog has to outlive any call to Publish.
    RunLog& m_log;
};

// The main dialog with the scripted packages in its tree and the settings a test gives.
class RunDialog : public CMainDialog {
public:
    RunDialog(LPDISPATCH element, std::vector<Package> packages, std::string rootFileName,
              int diagramType = 0)
        : m_element(element), m_packages(std::move(packages)) {
        // These members belong to CMainDialog, so they are assigned in the body and not in the
        // initialiser list. They have to be set before DoModal, whose OnInitDialog copies the
        // dialog's data into the controls.
        m_rootFileName = rootFileName.c_str();
        m_detailLevel = 0;
        m_diagramType = diagramType;
    }
    // Not cleared between runs: two publishes in one dialog append to the same published list, and
    // tests that publish twice count on it.
    RunLog log;
    CString OutputFolder() const { return m_outputFolder; }
    CString RootFileName() const { return m_rootFileName; }

protected:
    // Calls CDialog's version directly and passes over CMainDialog's, so the tree holds the
    // packages of the test and nothing else.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_packageTree.SetStateImageList();
        std::map<std::string, HTREEITEM> items;
        for (const Package& package : m_packages) {
            const auto slash = package.path.rfind('/');
            // "Logical View/Lamps" is hung under the item stored for "Logical View"; at() throws
            // if that path has not been inserted yet. A path without '/' goes to the top of the
            // tree.
            const HTREEITEM parent =
                slash == std::string::npos ? TVI_ROOT : items.at(package.path.substr(0, slash));
            auto* publisher = new ScriptedPackage(m_element, package, log);
            items[package.path] = InsertPackageItem(parent, publisher, publisher->GetName());
        }
        UpdateData(FALSE);
        return TRUE;
    }

private:
    LPDISPATCH m_element;
    std::vector<Package> m_packages;
};

// Listed parent first, as OnInitDialog needs. The order of publishing differs: Signals, Lamps,
// Logical View, Component View.
const std::vector<Package> kTree = {
    {"Logical View"}, {"Logical View/Signals"}, {"Logical View/Lamps"}, {"Component View"}};

// A user's conditions on the progress dialog.
auto StatusIs(std::string text, std::optional<int> position = std::nullopt) {
    // Captures by value, because the driver calls the condition long after StatusIs has returned.
    // Without a position the text alone decides; with one, the bar must exist and stand exactly
    // there, which tells apart two moments that show the same text.
    return [text, position](CWnd& progress) {
        const auto progressBar = ui::ProgressOf(progress, IDC_PROGRESS_BAR);
        return ui::Text(progress, IDC_STATUS) == text &&
               (!position || (progressBar && progressBar->position == *position));
    };
}

// Gives each test a model, a scratch folder and a driver of its own. Tests that loop over several
// dialogs make a local driver for each pass, so that no step left from one pass can act in the
// next.
class PublishRun : public ::testing::Test {
protected:
    void SetUp() override { UseResourceLibrary(); }

    // Runs the dialog: the script's steps come first, then the main dialog is closed.
    void Run(RunDialog& dialog) {
        // Queued last, so whatever a test wants to happen has to be queued before it calls Run.
        ui_.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui_.Failures(), IsEmpty());
    }
    // Returns the driver so that the message boxes the click leads to can be chained onto it in
    // the order they appear.
    ScriptedUiDriver& Publish() { return ui_.Click(IDOK).In(kMainCaption); }
    std::string Root() const { return site_.Folder() + "index.html"; }
    bool Exists(const std::string& relative) const { return fs::exists(site_ / relative); }

    // Has to be declared before element_, which is looked up in it during construction. Being
    // first, it is also destroyed last.
    std::unique_ptr<simhost::Host> host_ = TinyModel();
    LPDISPATCH element_ = host_->Find("lv");
    ScratchFolder site_;
    ScriptedUiDriver ui_;
};

TEST_F(PublishRun, PublishesSubPackagesBeforeTheirPackageAndWritesTheRootPage) {
    RunDialog dialog(element_, kTree, Root());
    Publish();
    ui_.Observe("the main dialog is back",
                [](CWnd& main) {
                    // The prefix leaves the last digit of the seconds open, so any run shorter
                    // than ten seconds matches. A control without text becomes "" and fails the
                    // match.
                    EXPECT_THAT(ui::Text(main, IDC_ELAPSED).value_or(""),
                                ::testing::StartsWith("Elapsed Time: 00:00:0"));
                })
        .In(kMainCaption);
    Run(dialog);

    EXPECT_THAT(dialog.log.published, ElementsAre("Signals", "Lamps", "Logical View", "Component View"));
    for (const auto& [name, found] : dialog.log.foundInMap)
        EXPECT_TRUE(found) << name;
    EXPECT_EQ(dialog.log.states.at("Logical View"), Selected);
    for (const char* page :
         {"logical_view/pkg.htm", "logical_view/signals/pkg.htm", "component_view/pkg.htm", "index.html"})
        EXPECT_TRUE(Exists(page)) << page;
    EXPECT_EQ(dialog.OutputFolder(), site_.Folder().c_str());
}

TEST_F(PublishRun, RunsWithPicturesHaveAHiddenImageConverter) {
    for (const int diagramType : {0, 2}) {
        ScratchFolder site;
        ScriptedUiDriver ui;
        RunDialog dialog(element_, {{"Logical View"}}, site.Folder() + "index.html", diagramType);
        ui.Click(IDOK).In(kMainCaption);
        if (diagramType != 0) {
            // The empty body checks nothing; the step is there for its condition, that the
            // progress dialog shows this status while the converter is made.
            ui.Observe("the converter's status", [](CWnd&) {})
                .In(kProgressCaption)
                .When("it is being made", StatusIs("Initializing Image Converter"));
        }
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        // One package means one entry, taken while it was publishing: false for diagram type 0,
        // true for type 2.
        EXPECT_THAT(dialog.log.hiddenConverter, ElementsAre(diagramType != 0));
        EXPECT_EQ(dialog.GetImageConverter(), nullptr); // gone with the run
    }
}

TEST_F(PublishRun, UnselectedPackagesAreSkippedAndPartlyChosenOnesStillCalled) {
    RunDialog dialog(element_, kTree, Root());
    // Logical View itself is cleared while Lamps stays chosen; Component View is cleared.
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View/Signals", ui::TreeAction::ClickStateIcon)
        .In(kMainCaption);
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View", ui::TreeAction::ClickStateIcon).In(kMainCaption);
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Component View", ui::TreeAction::ClickStateIcon).In(kMainCaption);
    Publish();
    Run(dialog);
    // Logical View is cleared itself but still called, after its chosen child; the state it is
    // given tells it that only something below it is wanted.
    EXPECT_THAT(dialog.log.published, ElementsAre("Lamps", "Logical View"));
    EXPECT_EQ(dialog.log.states.at("Logical View"), UnselectedPartly);
    EXPECT_FALSE(Exists("component_view"));
}

// ---- The root file name ----

TEST_F(PublishRun, RootFileNamesThatAreRefused) {
    struct Case {
        std::string rootFileName;
        const char* message;
    };
    // Blank and empty names get the first message, and the other names are judged by their exact
    // ending. "index.html " is refused for its final blank, so the name is not trimmed before the
    // extension is compared.
    const Case cases[] = {
        {"   ", "Please specifiy an HTML Root File Name"},
        {"", "Please specifiy an HTML Root File Name"},
        {site_.Folder() + "index.txt",
         "The HTML Root File Name specified must have a .htm or .html extension"},
        {site_.Folder() + "index.html ",
         "The HTML Root File Name specified must have a .htm or .html extension"},
        {site_.Folder() + "index.html.bak",
         "The HTML Root File Name specified must have a .htm or .html extension"},
    };
    for (const Case& c : cases) {
        ScriptedUiDriver ui;
        // Opens with an empty name and types the case into the field, so the check has to work on
        // what the control holds, not on what the constructor set.
        RunDialog dialog(element_, kTree, "");
        ui.SetField(IDC_ROOT_FILE_NAME, c.rootFileName).In(kMainCaption);
        ui.Click(IDOK).In(kMainCaption);
        ui.ExpectMessageBox(c.message, IDOK, kMainCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty()) << "\"" << c.rootFileName << "\"";
        EXPECT_THAT(dialog.log.published, IsEmpty());
        // The folder is shared by all the cases, so a file left by one refused name would show up
        // in each later one too.
        EXPECT_TRUE(fs::is_empty(site_ / "")) << "\"" << c.rootFileName << "\"";
    }
}

TEST_F(PublishRun, NothingChosenIsRefused) {
    RunDialog dialog(element_, {{"Logical View"}}, Root());
    // Packages start out chosen, so this single click leaves nothing to publish.
    ui_.ActOnTreeItem(IDC_PACKAGE_TREE, "Logical View", ui::TreeAction::ClickStateIcon).In(kMainCaption);
    Publish().ExpectMessageBox("Please select elements to publish", IDOK, kMainCaption);
    Run(dialog);
    EXPECT_TRUE(fs::is_empty(site_ / ""));
}

TEST_F(PublishRun, RootFileNamesThatAreTaken) {
    struct Case {
        std::string typed;        // relative to the site folder
        std::string rootFileName; // after the check, relative to the site folder
    };
    // The extension is accepted in either case and as .htm or .html. The third row's backslashes
    // come back as '/', in the field as well as in the question about the folder.
    const Case cases[] = {
        {"INDEX.HTML", "INDEX.HTML"},
        {"start.htm", "start.htm"},
        {"web\\docs\\index.html", "web/docs/index.html"},
    };
    for (const Case& c : cases) {
        ScratchFolder site;
        ScriptedUiDriver ui;
        RunDialog dialog(element_, {{"Logical View"}}, "");
        ui.SetField(IDC_ROOT_FILE_NAME, site.Folder() + c.typed).In(kMainCaption);
        ui.Click(IDOK).In(kMainCaption);
        // Only the name with backslashes leads into a folder that does not exist yet, so only that
        // case brings up the question.
        if (c.typed.find('\\') != std::string::npos) {
            CString question;
            question.Format(LoadResString(IDS_CREATE_FOLDER), (site.Folder() + "web/docs").c_str());
            ui.ExpectMessageBox(question.GetString(), IDYES, kProgressCaption);
        }
        // Capturing by reference works here because DoModal plays the step before the folder and
        // the case go out of scope.
        ui.Observe("the field holds the name as the run took it", [&](CWnd& main) {
              EXPECT_EQ(ui::Text(main, IDC_ROOT_FILE_NAME), site.Folder() + c.rootFileName);
          }).In(kMainCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty()) << c.typed;
        EXPECT_TRUE(fs::exists(site / c.rootFileName)) << c.typed;
        EXPECT_EQ(dialog.log.published, std::vector<std::string>{"Logical View"}) << c.typed;
    }
}

TEST_F(PublishRun, BareFileNameLiesInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back straight after the run
    // and before the checks, which use full paths.
    fs::current_path(site_ / "");
    RunDialog dialog(element_, {{"Logical View"}}, "index.html");
    Publish();
    Run(dialog);
    fs::current_path(before);
    EXPECT_EQ(dialog.OutputFolder(), site_.Folder().c_str());
    EXPECT_EQ(std::string(dialog.RootFileName().GetString()), Root());
    EXPECT_TRUE(Exists("index.html"));
    EXPECT_TRUE(Exists("logical_view/pkg.htm"));
}

// ---- The output folder ----

TEST_F(PublishRun, FolderWithFilesAsksBeforeOverwriting) {
    const char* question = "Warning!\n\nThere were files found in the HTML Root File Name directory.\n"
                           "These files may be overwritten.\n\nDo you wish to continue?";
    for (const int answer : {IDNO, IDYES}) {
        ScratchFolder site;
        WriteFile(site / "notes.txt", "mine");
        ScriptedUiDriver ui;
        RunDialog dialog(element_, {{"Logical View"}}, site.Folder() + "index.html");
        ui.Click(IDOK).In(kMainCaption).ExpectMessageBox(question, answer, kProgressCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        // Holds for both answers: agreeing to the overwrite does not remove a file the run has no
        // page for.
        EXPECT_EQ(ReadFile(site / "notes.txt"), "mine");
        EXPECT_EQ(fs::exists(site / "index.html"), answer == IDYES);
        EXPECT_EQ(fs::exists(site / "logical_view"), answer == IDYES);
    }
}

TEST_F(PublishRun, MissingFoldersAreCreatedAfterOneQuestion) {
    CString question;
    question.Format(LoadResString(IDS_CREATE_FOLDER), (site_.Folder() + "a/b").c_str());
    // IDNO has to come first, because both passes share one site folder: after IDYES the folders
    // would exist, and neither the question nor the check that "a" is absent would hold.
    for (const int answer : {IDNO, IDYES}) {
        ScriptedUiDriver ui;
        RunDialog dialog(element_, {{"Logical View"}}, site_.Folder() + "a/b/index.html");
        ui.Click(IDOK).In(kMainCaption).ExpectMessageBox(question.GetString(), answer, kProgressCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        EXPECT_EQ(Exists("a/b/index.html"), answer == IDYES);
        EXPECT_EQ(Exists("a"), answer == IDYES);
    }
}

// A root path with ".." levels names the folder the system reads in it: only the site's own folder
// is made, never a level that a ".." leaves again, and the run shows the path as it took it.
TEST_F(PublishRun, DotDotLevelsOfTheRootPathMakeNoFolderOutsideTheSite) {
    fs::create_directory(site_ / "made");
    const std::string site = site_.Folder(); // a canonical path, as the system reads it
    CString question;
    question.Format(LoadResString(IDS_CREATE_FOLDER), (site + "x").c_str());
    ScriptedUiDriver ui;
    // Level by level, "new/a/../.." cancels out, "made/.." does too, and "." adds nothing, which
    // leaves "x/index.html" under the site. Hence the question names only x, and "new" must not
    // appear.
    RunDialog dialog(element_, {{"Logical View"}}, site_.Folder() + "new/a/../../made/../x/./index.html");
    ui.Click(IDOK).In(kMainCaption).ExpectMessageBox(question.GetString(), IDYES, kProgressCaption);
    ui.Click(IDCANCEL).In(kMainCaption);
    dialog.DoModal();
    EXPECT_THAT(ui.Failures(), IsEmpty());
    EXPECT_EQ(std::string(dialog.RootFileName().GetString()), site + "x/index.html");
    EXPECT_TRUE(Exists("x/index.html"));
    EXPECT_FALSE(Exists("new"));
    EXPECT_THAT(ReadFile(site_ / "x/logical_view/pkg.htm"), ::testing::HasSubstr("Logical View"));
}

// A folder that cannot be made is reported once, with the system's reason, and nothing is published.
TEST_F(PublishRun, FolderThatCannotBeCreatedStopsTheRunBeforeAnyPage) {
    WriteFile(site_ / "file", "a file where a folder should be");
    struct Case {
        std::string outputFolder; // without its final '/'
        std::string failingFolder;
        const char* reason;
    };
    // The error names the level that failed, which need not be the whole path: for "file/web" it
    // is "file", where a plain file already stands. In the second row the system itself refuses a
    // new folder under /proc.
    const Case cases[] = {
        {site_.Folder() + "file/web", site_.Folder() + "file", "Not a directory"},
        {"/proc/vhy-site", "/proc/vhy-site", "No such file or directory"},
    };
    for (const Case& c : cases) {
        CString question;
        question.Format(LoadResString(IDS_CREATE_FOLDER), c.outputFolder.c_str());
        CString error;
        error.Format(LoadResString(IDS_FOLDER_NOT_CREATED), c.failingFolder.c_str(), c.reason);
        ScriptedUiDriver ui;
        RunDialog dialog(element_, {{"Logical View"}}, c.outputFolder + "/index.html");
        ui.Click(IDOK)
            .In(kMainCaption)
            .ExpectMessageBox(question.GetString(), IDYES, kProgressCaption)
            .ExpectMessageBox(error.GetString(), IDOK, kProgressCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty()) << c.outputFolder;
        EXPECT_THAT(dialog.log.published, IsEmpty()) << c.outputFolder;
        EXPECT_FALSE(fs::exists(c.outputFolder)) << c.outputFolder;
    }
}

// Contents records name their icons in the viewer's folder, which the viewer's files fill at the end
// of the run: a run that cannot make that folder writes no record and no page.
TEST_F(PublishRun, ViewerFolderThatCannotBeMadeStopsTheRunBeforeAnyRecord) {
    RunDialog dialog(element_, kTree, Root());
    SetFileFault(FileOperation::MakeFolder, 1); // the output folder is there: the viewer's comes first
    Publish().ExpectMessageBox("The site cannot be opened: its file " + site_.Folder() +
                                   "webviewer/ could not be written: Permission denied.",
                               IDOK, kProgressCaption);
    Run(dialog);
    // The fault was set through a free function and not on an object of this test, so it has to be
    // taken back here or it could reach later file work.
    ClearFileFaults();
    EXPECT_THAT(dialog.log.published, IsEmpty());
    EXPECT_FALSE(Exists("webviewer"));
    EXPECT_FALSE(Exists("contents.cnt"));
    EXPECT_FALSE(Exists("logical_view"));
    EXPECT_FALSE(Exists("index.html"));
}

// ---- Cancel, and what exists afterwards ----

TEST_F(PublishRun, CancelAtEachStage) {
    struct Case {
        const char* stage;
        int diagramType;
        std::string status;
        // No value means any position of the bar will do.
        std::optional<int> position;
        std::vector<std::string> published;
        bool folders;
        bool rootPage;
    };
    // The first two rows show the same text and differ only in the bar: at 1 no folder exists yet,
    // at 2 the folders are made but not the root page. From the converter stage on, a cancelled
    // run still leaves its index.html, even with no package published.
    const Case cases[] = {
        {"while the folders are announced", 0, "Creating Directories", 1, {}, false, false},
        {"while the folders are created", 0, "Creating Directories", 2, {}, true, false},
        {"while the image converter starts", 2, "Initializing Image Converter", std::nullopt, {}, true, true},
        {"during the packages",
         0,
         "Publishing Package Lamps",
         std::nullopt,
         {"Signals", "Lamps"},
         true,
         true},
    };
    for (const Case& c : cases) {
        ScratchFolder site;
        ScriptedUiDriver ui;
        RunDialog dialog(element_, kTree, site.Folder() + "index.html", c.diagramType);
        ui.Click(IDOK).In(kMainCaption);
        ui.Click(IDCANCEL).In(kProgressCaption).When(c.status, StatusIs(c.status, c.position));
        ui.Observe("the main dialog is usable again", [](CWnd& main) {
              EXPECT_TRUE(ui::IsEnabled(main, IDOK));
          }).In(kMainCaption);
        ui.Click(IDCANCEL).In(kMainCaption);
        dialog.DoModal();
        EXPECT_THAT(ui.Failures(), IsEmpty()) << c.stage;
        EXPECT_EQ(dialog.log.published, c.published) << c.stage;
        EXPECT_EQ(fs::exists(site / "logical_view/signals"), c.folders) << c.stage;
        EXPECT_EQ(fs::exists(site / "index.html"), c.rootPage) << c.stage;
        // Only the packages done before the Cancel have pages.
        EXPECT_EQ(fs::exists(site / "logical_view/signals/pkg.htm"), !c.published.empty()) << c.stage;
        EXPECT_FALSE(fs::exists(site / "logical_view/lamps/pkg.htm")) << c.stage;
        EXPECT_FALSE(fs::exists(site / "logical_view/pkg.htm")) << c.stage;
    }
}

TEST_F(PublishRun, NextPublishStartsAFreshRun) {
    RunDialog dialog(element_, {{"Logical View"}, {"Component View"}}, Root());
    Publish();
    // Cancels the first run at its first package. By then the site holds files, so the second run
    // has to ask about overwriting them.
    ui_.Click(IDCANCEL)
        .In(kProgressCaption)
        .When("Logical View", StatusIs("Publishing Package Logical View"));
    Publish().ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, kProgressCaption);
    Run(dialog);
    // The first entry is from the cancelled run; the second run begins again with Logical View and
    // does not resume after it.
    EXPECT_THAT(dialog.log.published, ElementsAre("Logical View", "Logical View", "Component View"));
    EXPECT_TRUE(Exists("component_view/pkg.htm"));
}

// ---- Errors inside the run ----

TEST_F(PublishRun, PageThatCannotBeCreatedStopsTheRun) {
    fs::create_directories(site_ / "logical_view/pkg.htm"); // a folder where the page goes
    RunDialog dialog(element_, {{"Logical View"}, {"Component View"}}, Root());
    // The folder made above already counts as content of the site, so the overwrite question comes
    // before the error.
    Publish()
        .ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, kProgressCaption)
        .ExpectMessageBox(std::string(LoadResString(IDS_SHARING_VIOLATION).GetString()) + "\n\nThe file " +
                              site_.Folder() + "logical_view/pkg.htm could not be written: Is a directory.",
                          IDOK, kProgressCaption);
    Run(dialog);
    // A page that cannot be written ends the package loop, while an error thrown by the host, as
    // in the next test, only costs the package it came from.
    EXPECT_THAT(dialog.log.published, ElementsAre("Logical View"));
    EXPECT_FALSE(Exists("component_view/pkg.htm"));
    EXPECT_TRUE(Exists("index.html")); // the frame files are still written
}

TEST_F(PublishRun, HostErrorInOnePackageLeavesItsSiblingPublished) {
    RunDialog dialog(element_, {{"Logical View", 1, Fault::HostError}, {"Component View"}}, Root());
    Publish().ExpectMessageBox("The package cannot be read");
    Run(dialog);
    EXPECT_THAT(dialog.log.published, ElementsAre("Logical View", "Component View"));
    EXPECT_TRUE(Exists("component_view/pkg.htm"));
    EXPECT_TRUE(Exists("index.html"));
}

TEST_F(PublishRun, HostErrorInAPageLeavesItsFilesWellFormed) {
    RunDialog dialog(element_, {{"Logical View", 1, Fault::HostErrorMidPage}, {"Component View"}}, Root());
    Publish().ExpectMessageBox("The package cannot be read");
    Run(dialog);
    EXPECT_THAT(dialog.log.published, ElementsAre("Logical View", "Component View"));
    // The block the package opened is closed, and the cut page ends with its foot.
    EXPECT_EQ(ReadFile(site_ / "logical_view/contents.cnt"), "Logical View\nicon.gif\npkg.htm\n\n\n\n(\n)\n");
    const std::string page = ReadFile(site_ / "logical_view/pkg.htm");
    EXPECT_NE(page.find("first part\n</body>\n</html>\n"), std::string::npos) << page;
    EXPECT_TRUE(Exists("component_view/pkg.htm"));
}

TEST_F(PublishRun, MissingMembersWarnOfAnOldHostOncePerRun) {
    RunDialog dialog(element_,
                     {{"Logical View", 1, Fault::MemberNotFound},
                      {"Use Case View", 1, Fault::MemberNotFound},
                      {"Component View", 1, Fault::MemberNotFound},
                      {"Deployment View"}},
                     Root());
    Publish().ExpectMessageBox(kOldHost, IDOK, kProgressCaption);
    // A second run in the same dialog goes without the same members, and says so once as well.
    Publish()
        .ExpectMessageBox(LoadResString(IDS_FILES_FOUND).GetString(), IDYES, kProgressCaption)
        .ExpectMessageBox(kOldHost, IDOK, kProgressCaption);
    Run(dialog);
    // Four packages in each of two runs: those that throw are logged as well, since Publish notes
    // the call first.
    EXPECT_EQ(dialog.log.published.size(), 8u);
    EXPECT_TRUE(Exists("deployment_view/pkg.htm"));
    // Stops the test here if no box was recorded, because front() on an empty list is undefined.
    ASSERT_FALSE(ui_.MessageBoxes().empty());
    EXPECT_EQ(ui_.MessageBoxes().front().type & MB_ICONMASK, MB_ICONWARNING);
}

TEST_F(PublishRun, StepCountErrorIsReportedAndThatPackageCountsNoSteps) {
    // The 5 steps of Logical View are lost with its error, so the bar's upper end is 3 + 2 = 5 and
    // not 5 + 3 + 2 = 10. The package itself is still published.
    RunDialog dialog(element_, {{"Logical View", 5, Fault::StepCountError}, {"Component View", 3}}, Root());
    Publish().ExpectMessageBox("Step count unavailable");
    // Three steps announced, and two of the run's own.
    ui_.Observe("the bar's range",
                [](CWnd& progress) {
                    const auto bar = ui::ProgressOf(progress, IDC_PROGRESS_BAR);
                    ASSERT_TRUE(bar);
                    EXPECT_EQ(bar->upper, 5);
                })
        .In(kProgressCaption);
    Run(dialog);
    EXPECT_THAT(dialog.log.published, ElementsAre("Logical View", "Component View"));
}

} // namespace
