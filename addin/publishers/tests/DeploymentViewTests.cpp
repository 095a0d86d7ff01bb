// The deployment view: deployment package pages and diagrams, processor, device and
// component-instance pages, their records and documentation files, at each detail level, with and
// without pictures, and when the run stops.
#include "publishers/tests/ViewsSite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace viewtests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kFolder[] = "deploymentview/";

using DeploymentViews = ViewsSite;

TEST_F(DeploymentViews, PagesAtFullDetail) {
    StartRun(2);
    for (const char* id : {"cpkg-fw", "cv"}) // whose component an instance links
        EXPECT_TRUE(Publish(id));
    run->statuses.clear();
    const int componentSteps = run->GetProgressPosition();
    EXPECT_TRUE(Publish("dv"));
    ExpectFile("deploymentview/deppkgdv.htm", "deployment-package-full.htm");
    ExpectFile("deploymentview/prorproc-board.htm", "processor-full.htm");
    ExpectFile("deploymentview/devdev-head.htm", "device-full.htm");
    ExpectFile("deploymentview/compici-app.htm", "component-instance-full.htm");
    ExpectFile("deploymentview/contents.cnt", "deployment-package-full.cnt");
    EXPECT_THAT(Read("contents.cnt"),
                HasSubstr("Deployment View\nwebviewer/folder_closed.gif\ndeploymentview/deppkgdv.htm\n"
                          "deploymentview/deppkgdv.txt\ndeploymentview/contents.cnt\ndeploymentview/\n"));
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Package Deployment View", "Publishing Processor Board",
                                           "Publishing Device Lamp Head", "Publishing Device Blank"));
    // The nodes connected to a processor are processors and devices; a component or an instance
    // listed there is told and left out of the lists. The component package's dependency whose
    // supplier is a logical package was told when the package was published.
    EXPECT_THAT(
        run->ModelErrors(),
        ElementsAre(
            R"("Shown", a LogicalPackage, stands as the supplier of "odd", a ComponentDependency; it is left out there.)",
            R"("Driver", a Component, is listed among the connected processors of "Board"; it is left out.)",
            R"("bare", a ComponentInstance, is listed among the connected devices of "Board"; it is left out.)"));
    EXPECT_EQ(run->GetProgressPosition() - componentSteps, Package("dv").GetStepCount());
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
    sectiontests::ExpectCompletePages(site.Path());
}

// The cases of the node pages, as texts each page must or must not hold.
TEST_F(DeploymentViews, NodePages) {
    struct Case {
        int level;
        const char* page;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        // At Basic a processor page has its title and documentation only ...
        {0,
         "prorproc-board.htm",
         {"board&nbsp;Board", "The main board."},
         {"CPU", "Component&nbsp;instances", "External"}},
        // ... and its instances still get their pages.
        {0, "compici-app.htm", {"Component&nbsp;Instance&nbsp;app&nbsp;one"}, {"Parameters"}},
        {1, "prorproc-board.htm", {"PPC&nbsp;604", "/ata0&nbsp;&amp;&nbsp;more"}, {"Connected"}},
        // Blank characteristics show no block.
        {1, "devdev-blank.htm", {"Device&nbsp;Blank"}, {"Characteristics"}},
        // An instance without component: "None", empty parameters still shown, numbers as decimals.
        {2,
         "compici-bare.htm",
         {LabelCellOf("Component") + ValueCellOf("None"), "<b>Parameters</b></font><BR>" + kSmall + "</font>",
          LabelCellOf("Order") + ValueCellOf("0") + LabelCellOf("Delay") + ValueCellOf("0")},
         {}},
        // Connected elements are linked when their pages are written, a component instance among
        // the instances too; a processor of a package that is not published is named; a component
        // listed among the connected processors is left out.
        {2,
         "prorproc-board.htm",
         {sectiontests::FrameLink("compici-bare.htm", "bare"), ValueCellOf("Spare&nbsp;Board")},
         {"deppkgdpkg-spare", "comp-driver", ValueCellOf("Driver")}},
    };
    for (const int level : {0, 1, 2}) {
        StartRun(level);
        EXPECT_TRUE(Publish("dv"));
        for (const Case& c : cases) {
            if (c.level != level)
                continue;
            SCOPED_TRACE(std::string(c.page) + " at level " + std::to_string(level));
            const std::string text = Read(std::string(kFolder) + c.page);
            for (const std::string& present : c.present)
                EXPECT_THAT(text, HasSubstr(present));
            for (const std::string& absent : c.absent)
                EXPECT_THAT(text, Not(HasSubstr(absent)));
        }
        EXPECT_EQ(Read(std::string(kFolder) + "compici-app.txt"), "The first application.\n");
        sectiontests::ExpectBalancedContents(Read(std::string(kFolder) + "contents.cnt"));
    }
}

// Without pictures no diagram file is written and no step taken for them; with pictures each
// diagram takes its step and gets its record, followed by its external documents' records, its
// page and its picture, with areas over the processors and devices whose pages are written.
TEST_F(DeploymentViews, DiagramsOnlyWithPictures) {
    StartRun(1, 0);
    EXPECT_TRUE(Publish("dv"));
    EXPECT_FALSE(Exists("deploymentview/depldd-main.htm"));
    EXPECT_THAT(Read("deploymentview/contents.cnt"), Not(HasSubstr("Hardware")));
    EXPECT_EQ(run->GetProgressPosition(), Package("dv").GetStepCount());
    EXPECT_EQ(run->GetProgressPosition(), 4);

    SetScreenResolution(96);
    StartRun(1, 2);
    EXPECT_TRUE(Publish("dv"));
    EXPECT_THAT(
        Read("deploymentview/contents.cnt"),
        HasSubstr("Hardware\n../webviewer/depdiag.gif\ndepldd-main.htm\n\n\n\n"
                  "http://plant.example/wiring\n../webviewer/url.gif\nhttp://plant.example/wiring\n\n\n\n"));
    EXPECT_TRUE(Exists("deploymentview/depldd-main.png"));
    std::vector<std::string> hrefs;
    for (const imagemap::Area& area : imagemap::AreasOf(Read("deploymentview/depldd-main.htm")))
        hrefs.push_back(area.href);
    EXPECT_THAT(hrefs, ElementsAre("prorproc-board.htm", "devdev-head.htm"));
    EXPECT_EQ(run->GetProgressPosition(), Package("dv").GetStepCount());
    EXPECT_EQ(run->GetProgressPosition(), 6);
    SetScreenResolution(0);
}

// A run stopped at a status: the package stops only at its own; every processor and device is still
// called and each stops at its own status, after its documentation file.
TEST_F(DeploymentViews, StopAtEachStatus) {
    struct Case {
        const char* stopAt;
        BOOL result;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    const std::vector<Case> cases = {
        {"Publishing Package Deployment View",
         FALSE,
         {},
         {"deppkgdv.txt", "deppkgdv.htm", "prorproc-board.txt"}},
        // The diagrams do not look at their status: the diagram is still written.
        {"Publishing Deployment Diagram Hardware",
         TRUE,
         {"deppkgdv.htm", "depldd-main.htm", "prorproc-board.txt", "devdev-head.txt"},
         {"prorproc-board.htm", "devdev-head.htm"}},
        {"Publishing Processor Board",
         TRUE,
         {"depldd-main.htm", "prorproc-board.txt", "devdev-head.txt"},
         {"prorproc-board.htm", "compici-app.htm", "devdev-head.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        StartRun(1, 2, c.stopAt);
        EXPECT_EQ(Publish("dv"), c.result);
        for (const char* file : c.written)
            EXPECT_TRUE(Exists(std::string(kFolder) + file)) << file;
        for (const char* file : c.notWritten)
            EXPECT_FALSE(Exists(std::string(kFolder) + file)) << file;
        // A node whose status is cancelled writes no record.
        if (Exists("deploymentview/contents.cnt")) {
            EXPECT_THAT(Read("deploymentview/contents.cnt"), Not(HasSubstr("Board\n")));
        }
        EXPECT_THAT(Read("contents.cnt"), HasSubstr("Deployment View\n"));
    }
}

// A No to the failed-picture question on one diagram stops the run, yet the diagrams after it are
// still written, each after its status; the processors and devices stop at their own status.
TEST_F(DeploymentViews, ANoToTheFailedPictureQuestionLeavesTheDiagramsGoingOn) {
    host->Find("dd-main")->SetClipboardCopy(simhost::ClipboardCopy::kNothing);
    SetScreenResolution(96);
    StartRun(1, 2);
    {
        testsupport::ScriptedUiDriver ui;
        ui.ExpectMessageBox("Failed to Publish diagram : Deployment View::Hardware\nPlease check the size of "
                            "diagram. \nWould you like to continue publishing?",
                            IDNO);
        EXPECT_TRUE(Publish("dv"));
        EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
    }
    SetScreenResolution(0);
    EXPECT_FALSE(run->Running());
    EXPECT_TRUE(Exists("deploymentview/depldd-main.htm"));
    EXPECT_FALSE(Exists("deploymentview/depldd-main.png"));
    EXPECT_TRUE(Exists("deploymentview/depldd-cabinet.htm"));
    EXPECT_TRUE(Exists("deploymentview/depldd-cabinet.png"));
    EXPECT_THAT(Read("deploymentview/contents.cnt"), HasSubstr("Cabinet\n../webviewer/depdiag.gif\n"));
    EXPECT_THAT(run->statuses,
                ElementsAre("Publishing Package Deployment View", "Publishing Deployment Diagram Hardware",
                            "Publishing Deployment Diagram Cabinet", "Publishing Processor Board",
                            "Publishing Device Lamp Head", "Publishing Device Blank"));
    EXPECT_TRUE(Exists("deploymentview/prorproc-board.txt"));
    EXPECT_FALSE(Exists("deploymentview/prorproc-board.htm"));
}

// A package whose sub-packages alone are chosen writes its record alone: no page, no documentation
// file, no external documents' records, and no step. With none of its sub-packages published here,
// nothing stands in its folder's contents file, and the record names none.
TEST_F(DeploymentViews, PartlyUnselectedPackageWritesItsRecordOnly) {
    StartRun(2);
    Package("dv").SetPublishState(UnselectedPartly);
    EXPECT_TRUE(Publish("dv"));
    EXPECT_EQ(Read("contents.cnt"), "Deployment View\nwebviewer/folder_closed.gif\n\n\n\n\n");
    EXPECT_FALSE(Exists("deploymentview/contents.cnt"));
    EXPECT_FALSE(Exists("deploymentview/deppkgdv.txt"));
    EXPECT_EQ(run->GetProgressPosition(), 0);
}

} // namespace
} // namespace viewtests
