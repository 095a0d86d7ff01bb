// Class and use case diagrams of diagrams.json: the package "Shown" (and its sub-package) is
// published, "Hidden" is not.
#include "ModelBehaviour.h"
#include "core/HostCollections.h"
#include "core/tests/ImageMapAreas.h"
#include "sections/tests/SectionTestAids.h"
#include "testsupport/ImageMaps.h"
#include "testsupport/ScriptedUiDriver.h"
#include "testsupport/SourceTree.h"
#include "win/gdi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sectiontests {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

inline constexpr char kShown[] = "logicalview/logpkgpkg-shown/";

class DiagramsSite : public SiteRun {
protected:
    DiagramsSite() : SiteRun(kTestFolder / "diagrams.json") {}

    void StartRun(int detailLevel, const std::string& stopAt = "", int diagramType = 2) {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected},
                {PublisherKind::LogicalPackage, "pkg-sub", Selected}});
    }

    // PublishClassDiagrams of the package's class diagrams, on the package's publisher.
    int PublishDiagramsOf(const char* package) {
        return Publisher(PublisherKind::LogicalPackage, package)
            .PublishClassDiagrams(ReadList<&LogicalPackageProxy::GetClassDiagrams>(Find(package)));
    }

    std::string InShown(const std::string& name) const { return Read(kShown + name); }
    bool ExistsInShown(const std::string& name) const { return Exists(kShown + name); }

    ScriptedUiDriver ui;
};

TEST_F(DiagramsSite, PublishesEachDiagramAfterItsStatusUntilTheRunStops) {
    const std::string all = "Publishing Class Diagram All";
    const std::string uses = "Publishing Class Diagram Uses";
    const std::string unnamed = "Publishing Class Diagram ";
    struct Case {
        const char* what;
        int diagramType;
        std::string stopAt;
        const char* package;
        int result;
        std::vector<std::string> statuses;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"without pictures", 0, "", "pkg-shown", 1, {}, {}},
        {"an empty collection", 2, "", "pkg-sub", 1, {}, {}},
        {"every diagram",
         2,
         "",
         "pkg-shown",
         1,
         {all, uses, unnamed},
         {"cldcld-all.htm", "ucducd-uses.htm", "cldcld-anon.htm"}},
        {"a cancel", 2, uses, "pkg-shown", 0, {all, uses}, {"cldcld-all.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartRun(2, c.stopAt, c.diagramType);
        EXPECT_EQ(PublishDiagramsOf(c.package), c.result);
        EXPECT_THAT(run->statuses, ElementsAreArray(c.statuses));
        // One progress step for each status.
        EXPECT_EQ(run->GetProgressPosition(), static_cast<int>(c.written.size()));
        std::vector<std::string> pages;
        if (std::filesystem::exists(site / kShown)) {
            for (const auto& entry : std::filesystem::directory_iterator(site / kShown)) {
                if (entry.path().extension() == ".htm")
                    pages.push_back(entry.path().filename().string());
            }
        }
        EXPECT_THAT(pages, ::testing::UnorderedElementsAreArray(c.written));
        if (c.written.empty()) {
            EXPECT_FALSE(ExistsInShown("contents.cnt"));
        }
    }
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
}

TEST_F(DiagramsSite, NamesAndHeadsPagesByTheDiagramsKind) {
    StartRun(0);
    EXPECT_EQ(PublishDiagramsOf("pkg-shown"), 1);
    // A use case diagram: its own prefix and heading word; an unnamed diagram: no " / ".
    EXPECT_THAT(InShown("ucducd-uses.htm"),
                HasSubstr(HeadingEnd("Use&nbsp;Case&nbsp;Diagram:&nbsp;Shown&nbsp;/&nbsp;Uses")));
    EXPECT_THAT(InShown("cldcld-anon.htm"), HasSubstr(HeadingEnd("Class&nbsp;Diagram:&nbsp;Shown")));
    EXPECT_EQ(InShown("cldcld-all.txt"), "Everything in one place.\n");
    EXPECT_FALSE(ExistsInShown("cldcld-anon.txt"));
    // The pictures beside the pages.
    for (const char* picture : {"cldcld-all.png", "ucducd-uses.png", "cldcld-anon.png"})
        EXPECT_TRUE(ExistsInShown(picture)) << picture;
}

TEST_F(DiagramsSite, RecordsTheDiagramsWithTheirDocumentsFromIntermediateOn) {
    for (const auto& [detail, expected] :
         {std::pair{0, "class-diagrams-basic.cnt"}, std::pair{1, "class-diagrams-intermediate.cnt"}}) {
        SCOPED_TRACE(expected);
        StartRun(detail);
        PublishDiagramsOf("pkg-shown");
        ExpectFile(std::string(kShown) + "contents.cnt", expected);
    }
}

TEST_F(DiagramsSite, LinksTheViewsOfPublishedElementsAndRelationsInViewOrder) {
    StartRun(2);
    PublishDiagramsOf("pkg-shown");
    const std::string page = InShown("cldcld-all.htm");
    ExpectFile(std::string(kShown) + "cldcld-all.htm", "class-diagram-all-full.htm");
    std::vector<std::string> hrefs;
    for (const testsupport::MapArea& area : testsupport::MapAreasOf(page))
        hrefs.push_back(area.href);
    // No region: the unpublished package and class, the component, the class dependency of a use
    // case, the association with neither end published, the association without its second end,
    // the realize relation of a component, the package dependency whose client is a class (no
    // package, so no page of it is written), the note on an unpublished package's diagram and the
    // note without diagram. The two overlapping classes keep the order of their views.
    EXPECT_THAT(hrefs, ElementsAreArray(std::vector<std::string>{
                           "classcls-a.htm",
                           "classcls-b.htm",
                           "capsulecap-c.htm",
                           "protocolprot-p.htm",
                           "ucuc-u.htm",
                           "logpkgpkg-sub/logpkgpkg-sub.htm",
                           "gengen-ab.htm",
                           "realreal-ab.htm",
                           "clsdepdep-ab.htm",
                           "../../looseends/assassoc-ab.htm",
                           "../../looseends/assassoc-ha.htm",
                           "clrolepartcap-c.htm",
                           "deppdep-out.htm",
                           "ucducd-uses.htm",
                       }));
}

// The sample model's diagrams with its packages Control, Signalling and Use Case View published: the
// pages with their maps, and every area over the shape the host drew for its view.
class SampleSite : public SiteRun {
protected:
    SampleSite() : SiteRun(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json") {}

    void SetUp() override {
        SetScreenResolution(96);
        NewRun(2, "", 2);
        Choose({{PublisherKind::LogicalPackage, "pkg-control", Selected},
                {PublisherKind::LogicalPackage, "pkg-signalling", Selected},
                {PublisherKind::LogicalPackage, "pkg-usecases", Selected}});
    }
    void TearDown() override {
        SetScreenResolution(0);
        SiteRun::TearDown();
    }

    // The page against its expected file, and its areas: each links the page given with it and lies
    // over the shape of the view that shows the element (or refers to the diagram) of that id.
    void ExpectPageWithMap(LPDISPATCH diagram, const std::string& stem, const std::string& expected,
                           const std::vector<std::pair<std::string, std::string>>& linked) {
        ExpectFile(stem + ".htm", expected);
        std::map<std::string, simhost::ViewShape> shapes;
        ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
            const auto* hostView = dynamic_cast<simhost::HostObject*>(view);
            const simhost::HostObject* shown =
                hostView->ObjectAt(simhost::OperationDispid("ItemViewProxy", "GetModelElement"));
            if (!shown)
                shown = hostView->ObjectAt(simhost::OperationDispid("NoteViewProxy", "GetLinkedDiagram"));
            if (shown)
                shapes[shown->Id()] = simhost::ShapeOf(*hostView);
        });
        const testsupport::PictureFile picture = testsupport::ReadPicture(site / (stem + ".png"));
        const std::vector<imagemap::Area> areas = imagemap::AreasOf(Read(stem + ".htm"));
        ASSERT_EQ(areas.size(), linked.size());
        for (std::size_t index = 0; index < areas.size(); ++index) {
            EXPECT_EQ(areas[index].href, linked[index].first);
            const simhost::ViewShape shape = shapes.at(linked[index].second);
            imagemap::Area area = areas[index];
            // The outline of a line of several points goes out along one side and back along the
            // other; the middle of its first segment lies on the line where the mean of all would not.
            if (shape == simhost::ViewShape::kLine && area.points.size() > 4)
                area.points = {area.points[0], area.points[1], area.points[area.points.size() - 2],
                               area.points.back()};
            imagemap::ExpectAreaOverShape(area, picture, shape, 0);
        }
    }

    ScriptedUiDriver ui;
};

TEST_F(SampleSite, ClassDiagramMapsItsViewsOverTheirShapes) {
    LPDISPATCH diagram = Find("cld-control");
    Publisher(PublisherKind::LogicalPackage, "pkg-control").PublishClassDiagram(diagram);
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    // The package Hardware is not loaded, the note without diagram links nothing.
    ExpectPageWithMap(diagram, "logicalview/logpkgpkg-control/cldcld-control",
                      "sample-class-diagram-control.htm",
                      {
                          {"capsulecap-base.htm", "cap-base"},
                          {"capsulecap-junction.htm", "cap-junction"},
                          {"capsulecap-light.htm", "cap-light"},
                          {"classcls-timing.htm", "cls-timing"},
                          {"classcls-clock.htm", "cls-clock"},
                          {"classcls-lamp.htm", "cls-lamp"},
                          {"classcls-ledlamp.htm", "cls-ledlamp"},
                          {"classcls-ilamp.htm", "cls-ilamp"},
                          {"classcls-wiring.htm", "cls-wiring"},
                          {"../logpkgpkg-signalling/logpkgpkg-signalling.htm", "pkg-signalling"},
                          {"gengen-junction-base.htm", "gen-junction-base"},
                          {"gengen-ledlamp-lamp.htm", "gen-ledlamp-lamp"},
                          {"realreal-ledlamp-ilamp.htm", "real-ledlamp-ilamp"},
                          {"clsdepdep-timing-clock.htm", "dep-timing-clock"},
                          {"../../looseends/assassoc-configures.htm", "assoc-configures"},
                          {"../../looseends/assassoc-lamps.htm", "assoc-lamps"},
                          {"clrolenorthsouthcap-junction.htm", "role-ns"},
                          {"depdep-control-signalling.htm", "dep-control-signalling"},
                          {"../../usecaseview/ucducd-main.htm", "ucd-main"},
                      });
}

TEST_F(SampleSite, StateDiagramsMapTheirViewsOverTheirShapes) {
    Publisher(PublisherKind::Capsule, "cap-junction")
        .PublishStateDiagram("JunctionController", Find("sd-junction"));
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    const std::string folder = "logicalview/logpkgpkg-control/";
    // The top diagram, its composite state's diagram (with a choice point, a junction point and a
    // transition drawn through several points) and the diagram nested in that, two levels deep.
    for (const char* nested : {"stdsd-junction.htm", "stdsd-nsgreen.htm"})
        EXPECT_TRUE(Exists(folder + nested)) << nested;
    ExpectPageWithMap(
        Find("sd-operating"), folder + "stdsd-operating", "sample-state-diagram-operating.htm",
        {
            {"stansgreenoperatingsm-junctioncap-junction.htm", "st-nsgreen"},
            {"stansamberoperatingsm-junctioncap-junction.htm", "st-nsamber"},
            {"stapedestrianwaitingoperatingsm-junctioncap-junction.htm", "cp-waiting"},
            {"staewgreenoperatingsm-junctioncap-junction.htm", "st-ewgreen"},
            {"staewamberoperatingsm-junctioncap-junction.htm", "st-ewamber"},
            {"stamergeoperatingsm-junction.htm", "jp-merge"},
            {"trntr-ns-amber-actionnsambernsgreenoperatingsm-junction.htm", "tr-ns-amber"},
            {"trntr-ns-done-actionnsdonensamberoperatingsm-junction.htm", "tr-ns-done"},
            {"trntr-ew-green-actionewgreenpedestrianwaitingoperatingsm-junction.htm", "tr-ew-green"},
            {"trntr-ew-amber-actionewamberewgreenoperatingsm-junction.htm", "tr-ew-amber"},
            {"trntr-ew-done-actionewdoneewamberoperatingsm-junction.htm", "tr-ew-done"},
            {"trntr-merge-actionmergemergeoperatingsm-junction.htm", "tr-merge"},
            {"trntr-button-actionbuttonpressednsgreenoperatingsm-junction.htm", "tr-button"},
            {"trntr-cross-actioncrosspedestrianwaitingoperatingsm-junction.htm", "tr-cross"},
        });
}

} // namespace
} // namespace sectiontests
