// State diagrams and state and transition pages of states.json: the capsule Switch of the published
// package "Shown" owns the state machine; "Hidden" is not published.
#include "sections/tests/SectionTestAids.h"
#include "testsupport/ImageMaps.h"
#include "testsupport/ScriptedUiDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

class StatesSite : public SiteRun {
protected:
    StatesSite() : SiteRun(kTestFolder / "states.json") {}

    void StartRun(int detailLevel, int diagramType = 2, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected}});
    }

    ElementPublisher& Switch() { return Publisher(PublisherKind::Capsule, "cap-s"); }

    void PublishDiagram() { Switch().PublishStateDiagram("Switch", Find("sd-top")); }
    void PublishPages() { Switch().PublishStatePages(Find("sm-s")); }

    std::string InShown(const std::string& name) const { return Read(kShownFolder + name); }
    bool ExistsInShown(const std::string& name) const { return Exists(kShownFolder + name); }

    // The pages of the folder whose names begin with the prefix.
    std::vector<std::string> PagesInShown(const std::string& prefix) const {
        std::vector<std::string> pages;
        if (std::filesystem::exists(site / kShownFolder)) {
            for (const auto& entry : std::filesystem::directory_iterator(site / kShownFolder)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(prefix) && entry.path().extension() == ".htm")
                    pages.push_back(name);
            }
        }
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    std::vector<std::string> HrefsOf(const std::string& page) const {
        std::vector<std::string> hrefs;
        for (const testsupport::MapArea& area : testsupport::MapAreasOf(InShown(page)))
            hrefs.push_back(area.href);
        return hrefs;
    }

    ScriptedUiDriver ui;
};

TEST_F(StatesSite, PublishesEveryNestedDiagramOnceDepthFirst) {
    StartRun(1);
    PublishDiagram();
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    // The sub-diagram that leads back to the top and the one that is its own are not written again.
    EXPECT_THAT(PagesInShown("std"), UnorderedElementsAreArray({"stdsd-idle.htm", "stdsd-loop.htm",
                                                                "stdsd-on.htm", "stdsd-top.htm"}));
    ExpectFile(std::string(kShownFolder) + "contents.cnt", "state-diagrams-intermediate.cnt");
    ExpectBalancedContents(InShown("contents.cnt"));
    // Headings: the owner, or the path of the composite state of a nested diagram; an unnamed diagram
    // has no " / ". A state that is its own parent ends its path.
    EXPECT_THAT(InShown("stdsd-top.htm"),
                HasSubstr(HeadingEnd("State&nbsp;Diagram:&nbsp;Switch&nbsp;/&nbsp;Switch")));
    EXPECT_THAT(InShown("stdsd-on.htm"), HasSubstr(HeadingEnd("State&nbsp;Diagram:&nbsp;TOP:On")));
    EXPECT_THAT(InShown("stdsd-idle.htm"),
                HasSubstr(HeadingEnd("State&nbsp;Diagram:&nbsp;TOP:On:Idle&nbsp;/&nbsp;Idle&nbsp;detail")));
    EXPECT_THAT(InShown("stdsd-loop.htm"),
                HasSubstr(HeadingEnd("State&nbsp;Diagram:&nbsp;Loop&nbsp;/&nbsp;Loop")));
    EXPECT_EQ(InShown("stdsd-top.txt"), "How the switch goes.\n");
}

// A composite state's view that shows an element of another kind is told, and that element gets
// no area; the diagram nested in the view is published all the same, under the owner's name.
TEST_F(StatesSite, AViewOfAnotherKindStillLeadsToTheDiagramNestedInIt) {
    std::string model = ReadFile(kTestFolder / "states.json");
    const std::string view = R"("GetModelElement": "st-on", "GetXPosition": 220)";
    model.replace(model.find(view), view.size(), R"("GetModelElement": "pkg-hidden", "GetXPosition": 220)");
    const ScratchFolder folder;
    const std::filesystem::path file = folder.Path() / "states.json";
    std::ofstream(file) << model;
    host = std::make_unique<simhost::Host>(file);
    StartRun(1);
    PublishDiagram();
    EXPECT_THAT(run->ModelErrors(),
                ElementsAre(R"("Hidden", a LogicalPackage, stands as the model element of a CompositeStateView; it is left out there.)"));
    EXPECT_THAT(PagesInShown("std"), UnorderedElementsAreArray({"stdsd-idle.htm", "stdsd-loop.htm",
                                                                "stdsd-on.htm", "stdsd-top.htm"}));
    EXPECT_THAT(InShown("stdsd-on.htm"), HasSubstr(HeadingEnd("State&nbsp;Diagram:&nbsp;Switch")));
    EXPECT_THAT(HrefsOf("stdsd-top.htm"), Not(::testing::Contains("staonsm-scap-s.htm")));
}

TEST_F(StatesSite, WithoutPicturesWritesNoDiagram) {
    StartRun(2, 0);
    PublishDiagram();
    EXPECT_FALSE(std::filesystem::exists(site / kShownFolder));
}

TEST_F(StatesSite, MapsTheVerticesAndTransitionsWhosePagesAreWritten) {
    StartRun(0);
    PublishDiagram();
    ExpectFile(std::string(kShownFolder) + "stdsd-top.htm", "state-diagram-top.htm");
    ExpectFile(std::string(kShownFolder) + "contents.cnt", "state-diagrams-basic.cnt");
    // No region: the junction point the state machine does not list, the capsule, the note. A
    // composite state with a kind code above 200 is linked along its border (the band has more
    // corners than a rectangle).
    EXPECT_THAT(HrefsOf("stdsd-top.htm"),
                ElementsAreArray({"stainitialsm-s.htm", "staonsm-scap-s.htm", "staoffsm-s.htm",
                                  "trnact-startstartinitialsm-s.htm", "trnact-stopstoponsm-s.htm",
                                  "staloopsm-scap-s.htm"}));
    const std::vector<testsupport::MapArea> areas = testsupport::MapAreasOf(InShown("stdsd-top.htm"));
    EXPECT_GT(areas[1].points.size(), 4u);
    EXPECT_EQ(areas[0].points.size(), 4u);
    // A choice point's page carries the owner's unique name; a transition without action has no
    // action part.
    EXPECT_THAT(
        HrefsOf("stdsd-on.htm"),
        ElementsAreArray({"staidleonsm-scap-s.htm", "stareadyonsm-scap-s.htm", "trncheckidleonsm-s.htm"}));
    // At Basic without pictures no transition has a page, and none is linked.
    run->SetDiagramType(0);
    EXPECT_FALSE(Switch().IsTransitionPageWritten(Find("tr-check")));
}

TEST_F(StatesSite, WritesAPageForEveryListedStateAndTheTransitionsOfItsCompositeStates) {
    StartRun(2);
    PublishPages();
    EXPECT_THAT(PagesInShown("sta"), UnorderedElementsAreArray(
                                         {"stablankonsm-scap-s.htm", "stareadyonsm-scap-s.htm",
                                          "staoffsm-s.htm", "stainitialsm-s.htm", "staidleonsm-scap-s.htm",
                                          "staloopsm-scap-s.htm", "staonsm-scap-s.htm", "stasm-scap-s.htm"}));
    EXPECT_THAT(PagesInShown("trn"),
                UnorderedElementsAreArray({"trnact-startstartinitialsm-s.htm", "trnact-stopstoponsm-s.htm",
                                           "trn   sm-s.htm", "trnbusyreadyonsm-s.htm",
                                           "trncheckidleonsm-s.htm", "trnleaveidleonsm-s.htm"}));
    struct Page {
        const char* name;
        const char* expected;
    };
    for (const Page& page : {Page{"staonsm-scap-s.htm", "state-on-full.htm"},
                             Page{"stareadyonsm-scap-s.htm", "state-choice-full.htm"},
                             Page{"stainitialsm-s.htm", "state-initial-full.htm"},
                             Page{"staidleonsm-scap-s.htm", "state-idle-full.htm"},
                             Page{"trn   sm-s.htm", "transition-blank-full.htm"},
                             Page{"trnact-startstartinitialsm-s.htm", "transition-start-full.htm"}})
        ExpectFile(std::string(kShownFolder) + page.name, page.expected);
    // A state that is its own parent, and the top state, have none.
    EXPECT_THAT(InShown("staloopsm-scap-s.htm"),
                HasSubstr("Parent&nbsp;State</b></font></TD><TD>" + kSmall + "None"));
    EXPECT_THAT(InShown("stasm-scap-s.htm"),
                HasSubstr("Parent&nbsp;State</b></font></TD><TD>" + kSmall + "None"));
    // No condition block for an empty condition; no exit code block for empty code.
    EXPECT_THAT(InShown("stablankonsm-scap-s.htm"), Not(HasSubstr("Condition")));
    EXPECT_THAT(InShown("staonsm-scap-s.htm"), Not(HasSubstr("Exit")));
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
}

// Only the state diagram, written with pictures, leads to the state pages: without pictures, or
// without a diagram, none is written nor linked.
TEST_F(StatesSite, DetailAndPicturesDecideTheStateAndTransitionPagesAndLists) {
    struct Case {
        const char* what;
        int detail;
        int diagramType;
        bool statePages;
        bool lists;
    };
    for (const Case& c :
         {Case{"Basic without pictures", 0, 0, false, false}, Case{"Basic with pictures", 0, 2, true, false},
          Case{"Intermediate without pictures", 1, 0, false, false},
          Case{"Intermediate with pictures", 1, 2, true, true},
          Case{"Full without pictures", 2, 0, false, false}}) {
        SCOPED_TRACE(c.what);
        StartRun(c.detail, c.diagramType);
        PublishPages();
        EXPECT_EQ(PagesInShown("sta").empty(), !c.statePages);
        EXPECT_EQ(PagesInShown("trn").empty(), !c.statePages);
        EXPECT_EQ(Switch().StateLink(Find("st-on")).Find("<a ") >= 0, c.statePages);
        const std::string on = InShown("staonsm-scap-s.htm");
        EXPECT_EQ(on.find("Substates") != std::string::npos, c.lists);
        EXPECT_EQ(on.find("State&nbsp;Entry&nbsp;Code") != std::string::npos, c.lists);
    }
    host->SetProperty("sm-s", "GetDiagram", "null");
    StartRun(2, 2);
    PublishPages();
    EXPECT_THAT(PagesInShown("sta"), IsEmpty());
}

// A state's and a transition's external documents are listed on their pages from Intermediate on.
TEST_F(StatesSite, StateAndTransitionPagesListTheirExternalDocuments) {
    const std::string document =
        R"([{"type": "ExternalDocument", "IsUrl": true, "GetUrl": "http://switch.example/)";
    host->SetProperty("st-on", "GetExternalDocuments", document + R"(on"}])");
    host->SetProperty("tr-stop", "GetExternalDocuments", document + R"(stop"}])");
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        StartRun(level);
        PublishPages();
        for (const auto& [page, url] : {std::pair<const char*, const char*>{"staonsm-scap-s.htm", "on"},
                                        {"trnact-stopstoponsm-s.htm", "stop"}}) {
            const std::string text = InShown(page);
            EXPECT_EQ(text.find("External&nbsp;Documents") != std::string::npos, level > 0) << page;
            EXPECT_EQ(text.find(std::string("href=\"http://switch.example/") + url + "\"") !=
                          std::string::npos,
                      level > 0)
                << page;
        }
    }
}

TEST_F(StatesSite, ACancelStopsBeforeTheNextPage) {
    StartRun(2, 2, "Publishing State On");
    PublishPages();
    EXPECT_THAT(run->statuses, ElementsAreArray({"Publishing State TOP", "Publishing Transitions start",
                                                 "Publishing Transitions    ", "Publishing Transitions stop",
                                                 "Publishing Transitions leave", "Publishing State Initial",
                                                 "Publishing State On"}));
    EXPECT_THAT(PagesInShown("sta"), UnorderedElementsAreArray({"stainitialsm-s.htm", "stasm-scap-s.htm"}));
}

} // namespace
} // namespace sectiontests
