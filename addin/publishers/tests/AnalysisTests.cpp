// Analysis state machines over the fixture model analysis.json (beside this file): the machine
// "Order Flow" of the package "Flows" with a vertex of every kind, a nested state, a nested machine
// and the machine nested in its own activity, a decision and a synchronization in two swim lanes,
// objects with object flows, two activity diagrams and a state chart; and "Till Flow", which the
// class Till owns.
#include "publishers/AnalysisStateMachinePublisher.h"

#include "ModelBehaviour.h"
#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/tests/ImageMapAreas.h"
#include "hostmodel/HostOperationTable.h"
#include "publishers/tests/ViewsSite.h"
#include "resources/ResourceIds.h"
#include "testsupport/PictureFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace viewtests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kFlows[] = "logicalview/logpkgpkg-flows/";

class AnalysisSite : public sectiontests::SiteRun {
protected:
    AnalysisSite() : SiteRun(kViewsFolder / "analysis.json") {}

    void StartRun(int detailLevel, int diagramType = 0, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-flows", Selected}});
    }

    // Publishes the machine as its package does: into the package folder's contents file, which
    // it closes afterwards.
    BOOL PublishListed(const char* id) {
        AnalysisStateMachinePublisher machine(Find(id));
        CPageFile contents;
        machine.OpenPageFile(contents, std::string(kFlows).append("contents.cnt").c_str(), TRUE);
        const BOOL result = machine.PublishAsContentsChild(contents);
        contents.Close();
        return result;
    }

    std::string InFlows(const std::string& name) const { return Read(kFlows + name); }
    bool ExistsInFlows(const std::string& name) const { return Exists(kFlows + name); }
};

// Every page of the machine at Full against its expected file, its documentation files, and the
// contents file with the records in the order they are written.
TEST_F(AnalysisSite, PagesAtFullDetail) {
    StartRun(2);
    EXPECT_TRUE(PublishListed("asm-order"));
    const std::vector<std::pair<const char*, const char*>> pages = {
        {"analysisstatemachineasm-order.htm", "analysis-model.htm"},
        {"stmasm-order.htm", "analysis-stm.htm"},
        {"stvas-init.htm", "analysis-initial.htm"},
        {"stvaa-take.htm", "analysis-activity.htm"},
        {"stvas-norm.htm", "analysis-normal.htm"},
        {"stvas-hist.htm", "analysis-history.htm"},
        {"stvas-final.htm", "analysis-final.htm"},
        {"trnat-taken.htm", "analysis-transition.htm"},
        {"actact-greet.htm", "analysis-action.htm"},
        {"decisionsad-stock.htm", "analysis-decision.htm"},
        {"synchronizationssy-join.htm", "analysis-synchronization.htm"},
        {"prtlane-shop.htm", "analysis-swimlane.htm"},
        {"prtlane-blank.htm", "analysis-swimlane-blank.htm"},
        {"objectsao-slip.htm", "analysis-object.htm"},
        {"objectsao-odd.htm", "analysis-object-odd.htm"},
        {"messagesof-slip.htm", "analysis-objectflow.htm"},
        {"dgmadg-main.htm", "analysis-diagram.htm"},
        {"dgmadg-main.txt.htm", "analysis-diagram-image.htm"},
        {"contents.cnt", "analysis-full.cnt"},
    };
    for (const auto& [page, expected] : pages)
        ExpectFile(kFlows + std::string(page), expected);

    // Documentation files: the model's three, a vertex's three, the diagram's and its image page's.
    for (const char* file : {"analysisstatemachineasm-order.txt", "analysisstatemachineasm-order.htm.txt",
                             "stvaa-take.txt", "docaa-take.txt", "stvaa-take.htm.txt", "dgmadg-main.txt",
                             "dgmadg-main.txt.txt", "prtlane-shop.txt", "objectsao-slip.txt"})
        EXPECT_TRUE(ExistsInFlows(file)) << file;
    for (const char* file : {"stvas-init.txt", "docas-init.txt", "prtlane-blank.txt", "objectsao-odd.txt"})
        EXPECT_FALSE(ExistsInFlows(file)) << file;
    EXPECT_EQ(InFlows("docaa-take.txt"), "Write it down.\nAll of it.\n");

    // A transition without both ends has no page; a state of an unknown kind a whole page with its
    // title alone.
    EXPECT_FALSE(ExistsInFlows("trnat-loose.htm"));
    EXPECT_FALSE(ExistsInFlows("trnat-no.htm"));
    EXPECT_THAT(std::string(InFlows("stvas-odd.htm")),
                ::testing::AllOf(::testing::HasSubstr("<b>State&nbsp;Machine&nbsp;Odd</b>"),
                                 ::testing::EndsWith("</html>\n")));
    // The machine nested in an activity is published with its own pages; the machine nested in its
    // own activity is not published again.
    EXPECT_TRUE(ExistsInFlows("analysisstatemachineasm-detail.htm"));
    EXPECT_TRUE(ExistsInFlows("stvas-detail.htm"));
    sectiontests::ExpectBalancedContents(InFlows("contents.cnt"));
}

// The status lines of a whole run, in order: vertices as "State", their actions, transitions
// (also those without a page), object flows, the objects, the decision's and synchronization's
// transitions and swim lanes, and the machine's swim lanes after their pages.
TEST_F(AnalysisSite, StatusLines) {
    StartRun(1);
    EXPECT_TRUE(PublishListed("asm-order"));
    EXPECT_THAT(
        run->statuses,
        ElementsAreArray({
            "Publishing State Begin",         "Publishing Transitions ",      "Publishing State Take <Order>",
            "Publishing Entry actions greet", "Publishing Do actions write",  "Publishing Exit actions thank",
            "Publishing Transitions ",        "Publishing Transitions taken", "Publishing Transitions loose",
            "Publishing Messages slip",
            "Publishing State Note", // the nested machine's vertex
            "Publishing State Writing",
            "Publishing State In stock?", // a decision's page as a vertex, then its own page
            "Publishing Transitions taken",   "Publishing Transitions yes",   "Publishing Transitions no",
            "Publishing State Join",          "Publishing Transitions yes",   "Publishing Transitions serve",
            "Publishing State Serve",         "Publishing Transitions serve", "Publishing Transitions ",
            "Publishing State Again",         "Publishing State Done",        "Publishing Transitions ",
            "Publishing State Odd",           "Publishing Objects Slip",      "Publishing Messages slip",
            "Publishing Messages copy",       "Publishing Objects Ledger",    "Publishing Transitions taken",
            "Publishing Transitions yes",     "Publishing Transitions no",    "Publishing Partitions Shop",
            "Publishing Partitions ",         "Publishing Transitions yes",   "Publishing Transitions serve",
            "Publishing Partitions Shop",     "Publishing Partitions ",
        }));
    EXPECT_EQ(run->GetProgressPosition(), 0);
}

// What each level shows and writes.
TEST_F(AnalysisSite, DetailLevels) {
    struct Case {
        int level;
        const char* page;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {0,
         "analysisstatemachineasm-order.htm",
         {">Decisions<", ">Synchronizations<",
          "Activity&nbsp;Diagram:&nbsp;Flows&nbsp;/&nbsp;Order&nbsp;Flow"},
         {">States<", ">Activities<", ">Objects<", ">Partitions<", "Activity&nbsp;Diagrams",
          "State&nbsp;Charts"}},
        {0,
         "stvaa-take.htm",
         {"&lt;&lt;manual&gt;&gt;&nbsp;Take&nbsp;&lt;Order&gt;"},
         {"Entry", "Transitions", "External", "Parent"}},
        {0, "decisionsad-stock.htm", {">Transitions<"}, {}},
        {1,
         "analysisstatemachineasm-order.htm",
         {">States<", ">Activities<", ">Objects<", ">Partitions<", "Activity&nbsp;Diagrams",
          "State&nbsp;Charts"},
         {}},
        {1,
         "stvaa-take.htm",
         {"Entry&nbsp;actions", "Do&nbsp;actions", "Exit&nbsp;actions", ">Substates<", ">Transitions<",
          ">Partitions<", ">Messages<", "External&nbsp;Documents", "State/Activity&nbsp;Models",
          "href=\"stmasm-order.htm\""},
         {"Parent"}},
        {1, "stvas-init.htm", {">Transitions<"}, {"Substates", "Parent"}},
    };
    for (const int level : {0, 1}) {
        StartRun(level);
        EXPECT_TRUE(PublishListed("asm-order"));
        for (const Case& c : cases) {
            if (c.level != level)
                continue;
            SCOPED_TRACE(std::string(c.page) + " at level " + std::to_string(level));
            const std::string text = InFlows(c.page);
            for (const char* present : c.present)
                EXPECT_THAT(text, HasSubstr(present));
            for (const char* absent : c.absent)
                EXPECT_THAT(text, Not(HasSubstr(absent)));
        }
        // Objects, actions and the diagrams' own pages have pages from Intermediate on, where the
        // lists lead to them; decisions, synchronizations, swim lanes and the diagrams' image pages
        // at every level.
        EXPECT_EQ(ExistsInFlows("objectsao-slip.htm"), level > 0);
        EXPECT_EQ(ExistsInFlows("messagesof-copy.htm"), level > 0);
        EXPECT_EQ(ExistsInFlows("actact-greet.htm"), level > 0);
        // Without pictures only the flow list of Intermediate leads to an activity's object flow.
        EXPECT_EQ(ExistsInFlows("messagesof-slip.htm"), level > 0);
        EXPECT_EQ(ExistsInFlows("dgmadg-main.htm"), level > 0);
        // A state-machine page is written where a "State/Activity Models" list links it: from
        // Intermediate on, for the machines of the activity's analysis model alone.
        EXPECT_EQ(ExistsInFlows("stmasm-order.htm"), level > 0);
        EXPECT_EQ(ExistsInFlows("stmasm-detail.htm"), level > 0);
        EXPECT_FALSE(ExistsInFlows("stmasm-till.htm"));
        for (const char* page : {"decisionsad-stock.htm", "synchronizationssy-join.htm", "prtlane-shop.htm",
                                 "dgmadg-main.txt.htm", "dgmadg-side.txt.htm"})
            EXPECT_TRUE(ExistsInFlows(page)) << page;
        sectiontests::ExpectBalancedContents(InFlows("contents.cnt"));
    }
}

// At Basic with pictures only the diagrams' image maps lead to the pages of the states' transitions
// and of the activities' object flows, and the transition lists of decisions and synchronizations
// (written at every level) to theirs: exactly the pages these lead to are written.
TEST_F(AnalysisSite, AtBasicTheMapsAndJunctionListsLeadToTheTransitionAndFlowPagesWritten) {
    // The final transition is drawn on no diagram.
    host->SetProperty("v-end", "GetModelElement", "null");
    StartRun(0, 2);
    EXPECT_TRUE(PublishListed("asm-order"));
    auto isRelationPage = [](const std::string& name) {
        return name.rfind("trn", 0) == 0 || name.rfind("messages", 0) == 0;
    };
    std::set<std::string> linked, written;
    for (const auto& entry : std::filesystem::directory_iterator(site / kFlows)) {
        const std::string name = entry.path().filename().string();
        if (isRelationPage(name) && entry.path().extension() == ".htm")
            written.insert(name);
        if (name.size() > 8 && name.substr(name.size() - 8) == ".txt.htm") {
            for (const imagemap::Area& area : imagemap::AreasOf(InFlows(name)))
                if (isRelationPage(area.href))
                    linked.insert(area.href);
        }
        if (name.rfind("decisions", 0) == 0 || name.rfind("synchronizations", 0) == 0) {
            const std::string text = InFlows(name);
            const std::string href = "href=\"";
            for (std::size_t at = text.find(href); at != std::string::npos; at = text.find(href, at + 1)) {
                const std::size_t value = at + href.size();
                const std::string target = text.substr(value, text.find('"', value) - value);
                if (!target.empty() && isRelationPage(target))
                    linked.insert(target);
            }
        }
    }
    EXPECT_THAT(written, testing::Contains("trnat-begin.htm"));
    EXPECT_THAT(written, Not(testing::Contains("trnat-end.htm")));
    EXPECT_EQ(written, linked);
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
}

// A machine that a class owns: the label ends with a blank, and everything the machine appends lies
// between the caller's own brackets.
TEST_F(AnalysisSite, OwnedModel) {
    StartRun(1);
    AnalysisStateMachinePublisher machine(Find("asm-till"));
    CPageFile contents;
    machine.OpenPageFile(contents, "logicalview/logpkgpkg-flows/contents.cnt", TRUE);
    ElementPublisher::WriteLine(contents, "Till");
    ElementPublisher::WriteChildrenOpen(contents);
    EXPECT_TRUE(machine.PublishAsOwnedModel(contents));
    ElementPublisher::WriteChildrenClose(contents);
    contents.Close();
    EXPECT_EQ(InFlows("contents.cnt"),
              "Till\n(\nTill Flow "
              "\n../../webviewer/analysismodel.gif\nanalysisstatemachineasm-till.htm\n\n\n\n)\n");
    EXPECT_THAT(InFlows("analysisstatemachineasm-till.htm"),
                HasSubstr(sectiontests::HeadingEnd("flow&nbsp;Till&nbsp;Flow")));
    // Without documentation: no documentation files.
    EXPECT_FALSE(ExistsInFlows("analysisstatemachineasm-till.txt"));
    EXPECT_FALSE(ExistsInFlows("analysisstatemachineasm-till.htm.txt"));
}

// A state's activity models that the host cannot give, as a member it lacks or as an error it
// reports: the state's page goes on without their list, and the run counts the error it passed over.
TEST_F(AnalysisSite, StateModelsTheHostCannotGiveAreLeftOutAndTold) {
    const HostOperation* op = FindHostOperation("ClassifierProxy", "GetAnalysisModel");
    ASSERT_NE(op, nullptr);
    for (const auto kind : {simhost::Failure::Kind::kMissing, simhost::Failure::Kind::kReported}) {
        SCOPED_TRACE(static_cast<int>(kind));
        simhost::Failure failure;
        failure.kind = kind;
        failure.description = "Model locked";
        host->Find("aa-take")->SetFailure(op->dispid, failure);
        StartRun(1);
        EXPECT_TRUE(PublishListed("asm-order"));
        EXPECT_GT(run->HostErrorsPassedOver(), 0);
        EXPECT_THAT(InFlows("stvaa-take.htm"), Not(HasSubstr(LoadResString(IDS_ANALYSIS_STATE_MODELS))));
        sectiontests::ExpectBalancedContentsFiles(site.Path());
    }
}

// A package publishes the machines it owns; one listed in it but owned by another package is
// left to that package, and the walk goes on to the machines after it. They take no steps.
TEST_F(AnalysisSite, PackageSkipsAMachineOwnedElsewhere) {
    NewRun(1, "", 0);
    Choose({{PublisherKind::LogicalPackage, "pkg-returns", Selected}});
    ElementPublisher& package = *packages.at("pkg-returns");
    EXPECT_TRUE(package.Publish());
    const std::string returns = "logicalview/logpkgpkg-returns/";
    EXPECT_EQ(Read(returns + "contents.cnt"),
              "Refund Flow\n../../webviewer/analysismodel.gif\nanalysisstatemachineasm-refund.htm\n\n\n\n");
    EXPECT_TRUE(Exists(returns + "analysisstatemachineasm-refund.htm"));
    EXPECT_FALSE(Exists(returns + "analysisstatemachineasm-till.htm"));
    EXPECT_FALSE(ExistsInFlows("analysisstatemachineasm-till.htm"));
    EXPECT_EQ(run->GetProgressPosition(), package.GetStepCount());
}

// Publish, which no run calls for this kind: the machine's status with a step, then its pages
// without a record; nothing when the status stops the run.
TEST_F(AnalysisSite, PublishPostsAStatusFirst) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        StartRun(0, 0, stop ? "Publishing Analysis Order Flow" : "");
        AnalysisStateMachinePublisher machine(Find("asm-order"));
        EXPECT_EQ(machine.Publish(), !stop);
        EXPECT_EQ(run->statuses.front(), "Publishing Analysis Order Flow");
        EXPECT_EQ(run->GetProgressPosition(), stop ? 0 : 1);
        EXPECT_EQ(ExistsInFlows("analysisstatemachineasm-order.htm"), !stop);
        EXPECT_EQ(ExistsInFlows("analysisstatemachineasm-order.txt"), !stop);
        EXPECT_THAT(Exists(std::string(kFlows) + "contents.cnt") ? InFlows("contents.cnt") : "",
                    Not(HasSubstr("analysisstatemachineasm-order.htm")));
    }
}

// The titles of analysis pages.
TEST(AnalysisTitles, KindTitleText) {
    sectiontests::ExpectTexts({
        {"stereotype", AnalysisStateMachinePublisher::KindTitleText("flow", "Go", IDS_ANALYSIS_STATE_MACHINE),
         "<<flow>> Go"},
        {"kind word", AnalysisStateMachinePublisher::KindTitleText("", "Go", IDS_ANALYSIS_STATE_MACHINE),
         "State Machine Go"},
        {"no kind word", AnalysisStateMachinePublisher::KindTitleText("", "Go", 0), "Go"},
        {"no name", AnalysisStateMachinePublisher::KindTitleText("", "", 0), "Not Named"},
        {"persistence 1", AnalysisStateMachinePublisher::PersistenceText(1), "Static"},
        {"persistence of another code", AnalysisStateMachinePublisher::PersistenceText(-3), "-3"},
    });
}

// Both diagram kinds at every diagram type: the pages and the records always, the picture and the
// map only with a type; without one the diagram is not copied.
TEST_F(AnalysisSite, DiagramsAtEachType) {
    for (const int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        const int copies = simhost::ClipboardCopies(*host->Find("adg-chart"));
        StartRun(1, type);
        EXPECT_TRUE(PublishListed("asm-order"));
        const char* suffix[] = {"", ".bmp", ".png", ".jpg"};
        for (const char* stem : {"dgmadg-main", "dgmadg-chart", "dgmadg-side"}) {
            EXPECT_TRUE(ExistsInFlows(std::string(stem) + ".htm")) << stem;
            EXPECT_TRUE(ExistsInFlows(std::string(stem) + ".txt.htm")) << stem;
            if (type != 0) {
                EXPECT_TRUE(ExistsInFlows(std::string(stem) + ".txt" + suffix[type])) << stem;
            }
        }
        EXPECT_EQ(simhost::ClipboardCopies(*host->Find("adg-chart")) - copies, type == 0 ? 0 : 1);
        const std::string contents = InFlows("contents.cnt");
        EXPECT_THAT(contents,
                    HasSubstr("Serving\n../../webviewer/activitydiagram.gif\ndgmadg-chart.txt.htm\n\n\n\n"));
        const std::string model = InFlows("analysisstatemachineasm-order.htm");
        EXPECT_THAT(model, HasSubstr(sectiontests::FrameLink("dgmadg-chart.htm", "Serving")));
        EXPECT_THAT(model, HasSubstr(sectiontests::FrameLink("dgmadg-side.htm", "Not&nbsp;Named")));
        const std::string chart = InFlows("dgmadg-chart.txt.htm");
        if (type == 0) {
            EXPECT_THAT(chart, Not(HasSubstr("AREA")));
            EXPECT_THAT(chart, Not(HasSubstr("applet")));
        } else {
            std::vector<std::string> hrefs;
            for (const imagemap::Area& area : imagemap::AreasOf(chart))
                hrefs.push_back(area.href);
            // The state's transition outline, then its box; the transition's own box; the final
            // state's transition outline again and its box.
            EXPECT_THAT(hrefs, ElementsAre("trnat-end.htm", "stvas-norm.htm", "trnat-end.htm",
                                           "trnat-end.htm", "stvas-final.htm"));
        }
    }
}

// The regions of the activity diagram, each over its shape: a nested state before its activity,
// which holds its own view and adds its regions once; no region for a transition without both ends,
// a note or a class; the swim lane's last, after the shapes drawn in it, though the host lists it
// first.
TEST_F(AnalysisSite, ActivityDiagramRegions) {
    SetScreenResolution(96);
    StartRun(1, 2);
    EXPECT_TRUE(PublishListed("asm-order"));
    const std::string page = InFlows("dgmadg-main.txt.htm");
    const testsupport::PictureFile picture = testsupport::ReadPicture(site / kFlows / "dgmadg-main.txt.png");
    ASSERT_EQ(picture.format, "png");
    using simhost::ViewShape;
    const std::vector<std::pair<std::string, ViewShape>> expected = {
        {"stvas-sub.htm", ViewShape::kRoundedBox},
        {"trnat-begin.htm", ViewShape::kLine},
        {"stvaa-take.htm", ViewShape::kRoundedBox},
        {"trnat-begin.htm", ViewShape::kLine},
        {"stvas-init.htm", ViewShape::kRoundedBox},
        {"trnat-begin.htm", ViewShape::kLine},
        {"decisionsad-stock.htm", ViewShape::kDiamond},
        {"synchronizationssy-join.htm", ViewShape::kBar},
        {"objectsao-slip.htm", ViewShape::kBox},
        {"messagesof-slip.htm", ViewShape::kBox},
        {"prtlane-shop.htm", ViewShape::kFrame},
    };
    const std::vector<imagemap::Area> areas = imagemap::AreasOf(page);
    ASSERT_EQ(areas.size(), expected.size()) << page;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(areas[i].href, expected[i].first);
        if (expected[i].second != ViewShape::kFrame) // a frame is an outline only
            imagemap::ExpectAreaOverShape(areas[i], picture, expected[i].second, 0);
    }
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
    SetScreenResolution(0);
}

// A cancel inside the vertex walk: the walks that post a status stop, the decision,
// synchronization and diagram pages are still written, every page written is whole and every
// contents file balanced.
TEST_F(AnalysisSite, CancelInsideTheWalks) {
    struct Case {
        const char* stopAt;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    const std::vector<Case> cases = {
        {"Publishing State Begin",
         {"analysisstatemachineasm-order.htm", "dgmadg-main.htm", "decisionsad-stock.htm",
          "synchronizationssy-join.htm", "prtlane-shop.htm"},
         {"stvas-init.htm", "stvaa-take.htm", "stmasm-order.htm", "objectsao-slip.htm", "prtlane-blank.htm",
          "trnat-taken.htm"}},
        // The later walks of the vertex stop at their first status; its nested machine is written.
        {"Publishing Do actions write",
         {"stvaa-take.htm", "actact-greet.htm", "analysisstatemachineasm-detail.htm"},
         {"actact-write.htm", "actact-thank.htm", "trnat-taken.htm", "messagesof-slip.htm",
          "stvas-detail.htm", "stvas-norm.htm"}},
        {"Publishing Objects Slip", {"stvas-final.htm"}, {"objectsao-slip.htm", "objectsao-odd.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        StartRun(1, 0, c.stopAt);
        EXPECT_FALSE(PublishListed("asm-order"));
        EXPECT_THAT(run->statuses, testing::Contains(c.stopAt));
        for (const char* file : c.written)
            EXPECT_TRUE(ExistsInFlows(file)) << file;
        for (const char* file : c.notWritten)
            EXPECT_FALSE(ExistsInFlows(file)) << file;
        // Every page is whole, that of a state of an unknown kind too.
        sectiontests::ExpectCompletePages(site.Path());
        sectiontests::ExpectBalancedContentsFiles(site.Path());
    }
}

// The analysis machines of the sample model that the demo publishes, each handed over as its owner
// does (a package lists one, a class, a capsule and a use case own the others), with PNG pictures:
// every page whole, every link and area leads to a page the run writes, every contents file
// balanced, and every diagram has its picture and an area for each shape it links.
class SampleAnalysis : public sectiontests::SiteRun {
protected:
    SampleAnalysis() : SiteRun(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json") {}
};

TEST_F(SampleAnalysis, EveryMachineWithPicturesAndMaps) {
    SetScreenResolution(96);
    NewRun(2, "", 2);
    const struct {
        const char* machine;
        bool listed;
        std::vector<std::pair<const char*, std::size_t>> diagrams; // with their number of areas
    } machines[] = {
        {"asm-crossing", true, {{"adg-crossing", 31}, {"adg-wait", 1}}},
        {"asm-startup", false, {{"adg-startup", 5}}},
        {"asm-cross-flow", false, {{"adg-cross-flow", 5}}},
        {"asm-timing-plan", false, {{"adg-timing-plan", 5}}},
    };
    for (const auto& m : machines) {
        SCOPED_TRACE(m.machine);
        AnalysisStateMachinePublisher machine(Find(m.machine));
        const std::string folder = std::string(machine.GetFolder());
        CPageFile contents;
        machine.OpenPageFile(contents, (folder + "contents.cnt").c_str(), TRUE);
        if (m.listed) {
            EXPECT_TRUE(machine.PublishAsContentsChild(contents));
        } else {
            ElementPublisher::WriteChildrenOpen(contents);
            EXPECT_TRUE(machine.PublishAsOwnedModel(contents));
            ElementPublisher::WriteChildrenClose(contents);
        }
        contents.Close();
        for (const auto& [diagram, areas] : m.diagrams) {
            SCOPED_TRACE(diagram);
            const std::string image = folder + "dgm" + diagram + ".txt";
            EXPECT_EQ(testsupport::ReadPicture(site / (image + ".png")).format, "png");
            EXPECT_EQ(imagemap::AreasOf(Read(image + ".htm")).size(), areas);
        }
    }
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
    sectiontests::ExpectCompletePages(site.Path());
    sectiontests::ExpectBalancedContentsFiles(site.Path());
    SetScreenResolution(0);
}

} // namespace
} // namespace viewtests
